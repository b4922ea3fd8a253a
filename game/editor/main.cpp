#include "game/editor/relkit.h"

int main() { return relkit_main(); }
