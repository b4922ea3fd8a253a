#include "bench/support/headless_editor.h"

#include <cstdio>

#include "common/genutil.h"
#include "game/common/dagfile.h"
#include "game/editor/actions.h"
#include "game/editor/editor_loop.h"
#include "game/editor/form.h"
#include "game/editor/form_fields.h"
#include "platform/headless.h"

namespace hl = pc::headless;

namespace {

constexpr int kSlot5Column = 43, kSlot5Row = 24;  // inside the Save5 button

uint8_t* bytes_at(std::string& s, size_t offset) {
  return reinterpret_cast<uint8_t*>(&s[offset]);
}

}  // namespace

void start_headless_editor() {
  hl::install();
  hl::echo_console(false);
  open_log_file("relkit.log");
  relkit_init();
  main_window.draw();
  post_values();
}

void stop_headless_editor() {
  close_log_file();
  dagfile.destroy();
}

void load_slot5() {
  hl::click(kSlot5Column, kSlot5Row);
  menu_load();
}

std::string record_bytes(uint8_t type, const std::string& body) {
  std::string r(5, '\0');
  put32(bytes_at(r, 0), uint32_t(body.size() + 1));
  r[4] = char(type);
  return r + body;
}

std::string dagger_body(const char* name, uint16_t picture) {
  namespace field = item_offset;
  std::string body(ITEM_DECODED_SIZE, '\0');
  snprintf(&body[field::name], ITEM_NAME_SIZE, "%s", name);
  put16(bytes_at(body, field::group), 3);  // weapons; subgroup 0, a dagger
  put16(bytes_at(body, field::picture), picture);
  for (int i = 0; i < NUM_ENCHANTMENTS; ++i)
    put32(bytes_at(body, field::enchantments + 4 * i), uint32_t(EMPTY_ENCHANTMENT));
  return body;
}
