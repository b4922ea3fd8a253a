/*
 * Builds slot folders in the current directory and reads back what a save left in them. Paths are
 * relative, so a test enters its scratch folder first. The lock helpers work as a pair around one
 * global process id: a forked process holds the folder's lock from hold_folder_lock until
 * release_folder_lock kills it.
 */
#include "tests/support/game_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "game/common/dagfile.h"
#include "tests/support/child.h"
#include "tests/support/scratch_dir.h"

void make_slot(const std::string& folder, const std::string& tree_bytes, const char* slot_name,
               const std::string& tree_name, const std::string& name_file) {
  // The result is not looked at, so a folder that already exists simply receives the files.
  mkdir(folder.c_str(), 0755);
  write_file(folder + "/" + tree_name, tree_bytes);
  if (slot_name) write_file(folder + "/" + name_file, slot_name);
}

void make_linked_slot(const std::string& tree_bytes, const char* slot_name) {
  mkdir("save0", 0755);
  if (slot_name) write_file("save0/SAVENAME.TXT", slot_name);
  mkdir("elsewhere", 0755);
  write_file("elsewhere/game.dat", tree_bytes);
  // A relative link is resolved from the folder the link is in, hence the step up out of save0.
  symlink("../elsewhere/game.dat", "save0/SAVETREE.DAT");
}

std::vector<std::string> folder_listing(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order; sorting makes the list comparable with a fixed one.
  std::sort(names.begin(), names.end());
  return names;
}

std::string item_name_in(const std::string& path, int16_t index) {
  if (!dagfile.load(path.c_str(), DF_LOAD_ITEMS | DF_LOAD_CHARACTERS))
    return std::string("no load: ") + df_err_msg[df_err_code];
  auto* item = index < dagfile.num_records ? dynamic_cast<ITEM_RECORD*>(dagfile.records[index]) : nullptr;
  // strnlen stops at the field's size, as a full name has no terminator. The name is copied out
  // before destroy releases the records.
  std::string name = item ? std::string(item->name, strnlen(item->name, ITEM_NAME_SIZE)) : "no item";
  dagfile.destroy();
  return name;
}

namespace {
pid_t g_lock_holder = 0;
}  // namespace

// The forked process asks for the lock first and writes its byte afterwards, so the caller blocked
// in read does not go on before the flock call has returned.
void hold_folder_lock(const char* folder) {
  int ready[2];
  CHILD_CHECK(pipe(ready) == 0);
  g_lock_holder = fork();
  if (g_lock_holder == 0) {
    int dir = open(folder, O_RDONLY | O_DIRECTORY);
    flock(dir, LOCK_EX);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(1);
    // A flock lock lasts as long as its open descriptor, so the process has to stay alive.
    pause();
    _exit(0);
  }
  char c;
  CHILD_CHECK(read(ready[0], &c, 1) == 1);
  close(ready[0]);
  close(ready[1]);
}

void expect_saved_slot(const std::string& folder, const std::string& tree, const std::string& backup,
                       const std::string& first) {
  const std::string in = folder + "/";
  // Compared inside EXPECT_TRUE, so a failure names the file and does not print the tree's binary
  // bytes.
  EXPECT_TRUE(read_file(in + "SAVETREE.DAT") == tree) << in << "SAVETREE.DAT";
  EXPECT_TRUE(read_file(in + "SAVETREE.BAK") == backup) << in << "SAVETREE.BAK";
  EXPECT_TRUE(read_file(in + "SAVETREE.DAT.relkit-orig") == first) << "the first tree";
  EXPECT_EQ(folder_listing(folder),
            (std::vector<std::string>{"SAVETREE.BAK", "SAVETREE.DAT", "SAVETREE.DAT.relkit-orig"}));
}

void release_folder_lock() {
  // The holder's death closes its descriptor and with it drops the lock; waiting for it means it
  // is gone when this returns.
  kill(g_lock_holder, SIGKILL);
  waitpid(g_lock_holder, nullptr, 0);
}
