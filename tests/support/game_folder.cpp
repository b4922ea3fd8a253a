#include "tests/support/game_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "game/common/dagfile.h"
#include "tests/support/scratch_dir.h"

ItemSpec stock_item(const std::string& name, int16_t group, int16_t subgroup) {
  ItemSpec s = item(name, group, subgroup);
  s.color = 3;
  s.weight = 8;
  s.enchantment_points = 5;
  s.filler = 0x41;
  s.mark_name_tail = true;
  return s;
}

SaveTree typical_tree(int16_t stat5) {
  SaveTree t;
  ItemSpec dagger = stock_item("Silver %it", 3, 0);
  ItemSpec cuirass = stock_item("Old Cuirass", 2, 0);
  cuirass.enchantments[0] = 0x000E0002;  // Cast Strikes: Fireball
  cuirass.remainder = std::string("\x01\x02\x03remainder", 12);
  ItemSpec ring = stock_item("Ring of Khajiit", 25, 2);
  ring.filler = 0x52;
  ItemSpec diamond = stock_item("Diamond", 14, 3);
  diamond.cost = 2000;
  t.add_character(stat5)
      .add_item(dagger)
      .add_other(9, 40)
      .add_item(cuirass)
      .add_item(ring)
      .add_other(4, 300)
      .add_item(diamond)
      .add_last(std::string("\x10\x20\x30 trailing bytes", 18));
  return t;
}

void make_slot(const std::string& folder, const std::string& tree_bytes, const char* slot_name,
               const std::string& tree_name, const std::string& name_file) {
  mkdir(folder.c_str(), 0755);
  write_file(folder + "/" + tree_name, tree_bytes);
  if (slot_name) write_file(folder + "/" + name_file, slot_name);
}

std::vector<std::string> folder_listing(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string item_name_in(const std::string& path, int16_t index) {
  if (!dagfile.load(path.c_str(), DF_LOAD_ITEMS | DF_LOAD_CHARACTERS))
    return std::string("no load: ") + df_err_msg[df_err_code];
  auto* item = index < dagfile.num_records ? dynamic_cast<ITEM_RECORD*>(dagfile.records[index]) : nullptr;
  std::string name = item ? std::string(item->name, strnlen(item->name, ITEM_NAME_SIZE)) : "no item";
  dagfile.destroy();
  return name;
}
