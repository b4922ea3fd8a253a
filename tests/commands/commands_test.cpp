// relkit export, import and diff as a script runs them: the real binary
// without a terminal, its JSON read back by a JSON parser, its lines and
// exit statuses, and the trees on disk byte for byte.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/content_hash.h"
#include "tests/commands/fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/child.h"
#include "tests/support/game_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

using nlohmann::ordered_json;
// Whether `text` holds `part`, shown both ways when not.
::testing::AssertionResult Holds(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "in:\n" << text << "\nno:\n" << part;
}

// File names in `args` are relative to the current folder, so a ScratchDir has to be in force
// before the call.
ChildResult relkit(const std::vector<std::string>& args) { return run_program(RELKIT_BINARY, args); }

// With `input` as standard input.
ChildResult relkit_reading(const std::vector<std::string>& args, const std::string& input) {
  // The input goes through a file in the current folder, which is removed again before returning
  // so that later folder listings do not show it.
  write_file("stdin.bytes", input);
  ChildResult r = run_program(RELKIT_BINARY, args, "stdin.bytes");
  unlink("stdin.bytes");
  return r;
}

// Gives the hash in the form the export writes it: 16 lower-case hexadecimal digits, padded with
// zeros on the left. The buffer of 24 has room for these and the terminator.
std::string hash_of(const std::string& bytes) {
  pc::ContentHash hash;
  hash.add(bytes.data(), bytes.size());
  char text[24];
  snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.value()));
  return text;
}

// ---- Export ----------------------------------------------------------------------

// A raw field of the test's own layout: where its bytes are in the body.
struct RawField {
  // `key` is the name in the exported JSON; `at` counts from the start of the record's body, not
  // of the file.
  const char* key;
  size_t at;
  int width;
  // The same bytes give different numbers: two bytes FF FF are -1 when signed and 65535 when not.
  // In kItemRaws only the picture is unsigned.
  bool is_signed;
};
const RawField kItemRaws[] = {
    {"material", kItemMaterialAt, 1, true},     {"uses", kItemUsesAt, 2, true},
    {"max_uses", kItemMaxUsesAt, 2, true},      {"cost", kItemCostAt, 4, true},
    {"weight", kItemWeightAt, 1, true},         {"enchantment_points", kItemEnchantmentPointsAt, 2, true},
    {"construction", kItemConstructionAt, 1, true}, {"color", kItemColorAt, 1, true},
    {"picture", kItemPictureAt, 2, false},
};
// In the order the tree stores them, two bytes each, because expect_raws() turns the position into
// an offset: speed is at position 6 and so lies 12 bytes after kCharStatsAt.
const char* const kStatistics[] = {"strength", "intelligence", "willpower", "agility",
                                   "endurance", "personality",  "speed",     "luck"};

int64_t number_at(const std::string& tree, size_t at, int width, bool is_signed) {
  return is_signed ? signed_at(tree, at, width) : unsigned_at(tree, at, width);
}

// Every raw value of an exported record equals the tree's bytes.
void expect_raws(const ordered_json& r, const std::string& tree, const WalkedRecord& w,
                 const std::string& where) {
  const size_t b = w.body;
  EXPECT_EQ(r["index"], w.index) << where;
  EXPECT_EQ(r["type"], w.type) << where;
  // Type 2 is an item. Whatever else reaches this function is read as a character, so callers must
  // pass decodable records only.
  if (w.type == 2) {
    // The raw name is all 32 bytes as 64 digits, including what follows the terminator, so nothing
    // stored there is lost in an export.
    EXPECT_EQ(r["name"]["raw"], hex_of(tree, b + kItemNameAt, 32)) << where;
    EXPECT_EQ(r["kind"]["raw"][0], signed_at(tree, b + kItemGroupAt, 2)) << where;
    EXPECT_EQ(r["kind"]["raw"][1], signed_at(tree, b + kItemSubgroupAt, 2)) << where;
    for (const RawField& f : kItemRaws)
      EXPECT_EQ(r[f.key]["raw"], number_at(tree, b + f.at, f.width, f.is_signed)) << where << f.key;
    // A failed ASSERT returns from this helper only; the caller goes on to its next record. It
    // stands before the loop so that every slot read there exists.
    ASSERT_EQ(r["enchantments"].size(), 10u) << where;
    for (size_t e = 0; e < 10; ++e)
      EXPECT_EQ(r["enchantments"][e]["raw"], signed_at(tree, b + kItemEnchantmentsAt + 4 * e, 4))
          << where << " slot " << e;
    // The value has no bytes of its own in the record to compare with, so only its form is
    // checked, and that it is flagged as computed.
    EXPECT_TRUE(r["computed_value"]["value"].is_number_integer()) << where;
    EXPECT_EQ(r["computed_value"]["computed"], true) << where;
  } else {
    EXPECT_EQ(r["name"]["raw"], hex_of(tree, b + kCharNameAt, 32)) << where;
    EXPECT_EQ(r["gold"]["raw"], signed_at(tree, b + kCharGoldAt, 4)) << where;
    for (size_t s = 0; s < 8; ++s)
      EXPECT_EQ(r[kStatistics[s]]["raw"], signed_at(tree, b + kCharStatsAt + 2 * s, 2)) << where;
  }
}

// Built on the first call and kept, so an index means the same fixture in the parameter range, in
// the test's name and in its body.
const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = every_fixture();
  return all;
}

// The parameter is an index into fixtures(), not the fixture with its bytes.
class ExportOf : public ::testing::TestWithParam<size_t> {};

TEST_P(ExportOf, ListsEveryDecodedRecordWithTheTreesBytesAndImportsBackUnchanged) {
  const Fixture& f = fixtures()[GetParam()];
  ScratchDir dir;
  // Byte 82 is é in code page 437. The space after it ends the escape; a hexadecimal digit there
  // would be taken as part of the byte.
  make_slot("SAVE0", f.bytes, "Slot \x82 zero");
  const std::vector<std::string> before = folder_listing("SAVE0");

  const ChildResult r = relkit({"export", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The last argument turns parse exceptions off: text that is not JSON gives a discarded value,
  // which the next line reports as a plain failure.
  const ordered_json doc = ordered_json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << "not JSON";
  EXPECT_EQ(doc["format"], "relkit-savetree");
  EXPECT_EQ(doc["version"], 1);
  EXPECT_EQ(doc["slot_name"], "Slot é zero");  // code page 437 as UTF-8
  EXPECT_EQ(doc["content_hash"], hash_of(f.bytes));

  std::vector<WalkedRecord> listed;
  // The expected list comes from the test's own walk over the bytes. Undecoded records are left
  // out, so a place in the list is not a record number: in the typical tree, records 0, 1, 3, 4
  // and 6 stand at places 0 to 4.
  for (const WalkedRecord& w : walk_records(f.bytes))
    if (w.decodable()) listed.push_back(w);
  // Stops here on a wrong count, since the loop below indexes both lists together.
  ASSERT_EQ(doc["records"].size(), listed.size());
  for (size_t i = 0; i < listed.size(); ++i)
    expect_raws(doc["records"][i], f.bytes, listed[i], f.name + " record " + std::to_string(i));

  // Back in, it changes nothing and says so.
  const ChildResult back = relkit_reading({"import", "0", "-"}, r.out);
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out,
            "No changes: standard input holds the values of the save already; nothing was "
            "written.\n");
  // Status and message are not enough: the tree must be the same bytes, and the folder must have
  // gained no backup or other file.
  EXPECT_EQ(read_file("SAVE0/SAVETREE.DAT"), f.bytes);
  EXPECT_EQ(folder_listing("SAVE0"), before);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ExportOf, ::testing::Range(size_t(0), fixtures().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // Google Test needs names of letters, digits and underscores that are
                           // unique in the suite, so each fixture's name has to be one.
                           return fixtures()[info.param].name;
                         });

TEST(Export, ToAFileIsWhatStandardOutputGets) {
  ScratchDir dir;
  make_slot("SAVE2", typical_tree(), "Two");
  const ChildResult printed = relkit({"export", "SAVE2"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  // The option is given apart, joined to -o ahead of the command's other argument, and as
  // --output=; the slot as a number, as a lower-case folder name, and after an explicit game
  // folder. All must mean the same export.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", "2", "-o", "out.json"},
        {"export", "-oout.json", "save2"},
        {"export", "--output=out.json", ".", "2"}}) {
    const ChildResult r = relkit(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file("out.json"), printed.out);
    // Removed after each round, so the next one cannot pass on the file of the one before.
    unlink("out.json");
  }
}

// The files a command names are the user's, from the folder it runs in,
// whatever game folder it works on.
TEST(Export, AndImportTakeTheirFilesFromTheCurrentFolderNotTheGames) {
  ScratchDir dir;
  mkdir("game", 0755);
  make_slot("game/SAVE1", typical_tree());
  ChildResult r = relkit({"export", "game", "1", "-o", "out.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // out.json lies beside the game folder and not in it, although the command worked on `game`.
  EXPECT_EQ(folder_listing("."), (std::vector<std::string>{"game", "out.json"}));
  EXPECT_EQ(folder_listing("game"), std::vector<std::string>{"SAVE1"});
  ordered_json doc = ordered_json::parse(read_file("out.json"));
  // Checks that place 1 is record 1 before it is edited. This holds in the typical tree because
  // nothing undecoded comes before record 1.
  ASSERT_EQ(doc["records"][1]["index"], 1);
  // The dagger has 10 uses, so 2 is a real change and the import has something to save.
  doc["records"][1]["uses"]["raw"] = 2;
  write_file("out.json", doc.dump());
  r = relkit({"import", "game", "SAVE1", "out.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Holds(r.out, "saved in 'game/SAVE1/SAVETREE.DAT'"));
}

TEST(Export, IntoTheTreeItselfIsRefusedAndTheTreeStays) {
  ScratchDir dir;
  const std::string tree = typical_tree();
  make_slot("SAVE0", tree);
  symlink("SAVE0/SAVETREE.DAT", "alias");
  // Three ways to name the one file: as it is on disk, in lower case, and through a symbolic link.
  // Comparing the names as text would catch only the first.
  for (const char* target : {"SAVE0/SAVETREE.DAT", "save0/savetree.dat", "alias"}) {
    const ChildResult r = relkit({"export", "0", "-o", target});
    EXPECT_EQ(r.status, 2) << target;
    EXPECT_TRUE(Holds(r.err, "is the tree itself")) << target;
    EXPECT_EQ(read_file("SAVE0/SAVETREE.DAT"), tree) << target;
  }
  // Another name is written.
  EXPECT_EQ(relkit({"export", "0", "-o", "SAVE0/tree.json"}).status, 0);
}

TEST(Export, OfATreeFileAnywhereTakesTheNameBesideIt) {
  ScratchDir dir;
  mkdir("copies", 0755);
  write_file("copies/old.dat", typical_tree());
  // The name file is found in mixed case too, and only its first line becomes the slot's name.
  write_file("copies/SaveName.txt", "Copied\nsecond line");
  ChildResult r = relkit({"export", "copies/old.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ordered_json::parse(r.out)["slot_name"], "Copied");
  write_file("lone.dat", typical_tree());
  r = relkit({"export", "lone.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Without a name file beside the tree the key is still there, holding null.
  EXPECT_TRUE(ordered_json::parse(r.out)["slot_name"].is_null());
  EXPECT_EQ(folder_listing("."), (std::vector<std::string>{"copies", "lone.dat"}));
}

TEST(Export, OfASlotFolderByItsPathIsOfTheTreeInIt) {
  ScratchDir dir;
  mkdir("game", 0755);
  make_slot("game/Save2", typical_tree(), "Second");
  const ChildResult by_folder = relkit({"export", "game/Save2"});
  ASSERT_EQ(by_folder.status, 0) << by_folder.err;
  EXPECT_EQ(ordered_json::parse(by_folder.out)["slot_name"], "Second");
  // Naming the slot's folder by path and naming game folder and slot must print the same bytes.
  EXPECT_EQ(by_folder.out, relkit({"export", "game", "2"}).out);
}

struct RefusedLine {
  const char* name;
  std::vector<std::string> args;
  // A part that standard error must hold, not all of it.
  const char* message;
};
PRINTS_AS_ITS_NAME(RefusedLine)

class RefusedCommand : public ::testing::TestWithParam<RefusedLine> {};

// Each is refused with status 2, one line saying why, and nothing made.
TEST_P(RefusedCommand, SaysWhyAndWritesNothing) {
  const RefusedLine& c = GetParam();
  ScratchDir dir;
  make_slot("SAVE0", typical_tree());
  // The typical tree's records begin at byte 19, so a cut at 30 leaves the header whole and ends
  // 11 bytes into the records.
  write_file("short.dat", typical_tree().bytes().substr(0, 30));
  const ChildResult r = relkit(c.args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Holds(r.err, c.message));
  // The folders must hold just what the test put there: a refused command may leave no output,
  // backup or temporary file.
  EXPECT_EQ(folder_listing("."), (std::vector<std::string>{"SAVE0", "short.dat"}));
  EXPECT_EQ(folder_listing("SAVE0"), (std::vector<std::string>{"SAVETREE.DAT"}));
}

// The first case holds the whole line with its prefix; the others leave the prefix out. A slot
// given as a number that has no folder is named in lower case, so 3 appears as save3/savetree.dat.
const RefusedLine kRefusedLines[] = {
    {"export_without_a_slot", {"export"}, "relkit: export: export takes [GAME_FOLDER] SLOT\n"},
    {"export_of_three", {"export", ".", "0", "1"}, "export takes [GAME_FOLDER] SLOT"},
    {"export_unknown_option", {"export", "0", "--pretty"}, "unknown option '--pretty'"},
    {"export_output_without_a_name", {"export", "0", "-o"}, "option '-o' needs a file name"},
    {"export_of_an_empty_slot", {"export", "3"}, "cannot load 'save3/savetree.dat': No such file"},
    {"export_of_a_missing_file", {"export", "none.dat"}, "cannot load 'none.dat': No such file"},
    {"export_of_a_cut_tree", {"export", "short.dat"}, "cannot load 'short.dat': Read past End-of-File"},
    {"export_in_a_missing_folder", {"export", "nowhere", "0"}, "cannot load 'nowhere/save0/savetree.dat': No such file"},
    {"export_of_a_path_in_a_folder", {"export", ".", "short.dat"}, "a tree file's path takes no game folder"},
    {"export_into_a_missing_folder", {"export", "0", "-o", "no/out.json"}, "cannot write 'no/out.json'"},
    {"import_without_a_file", {"import", "0"}, "import takes [GAME_FOLDER] SLOT FILE"},
    {"import_of_a_missing_file", {"import", "0", "none.json"}, "cannot read 'none.json': No such file"},
    {"import_unknown_option", {"import", "0", "x", "-n"}, "unknown option '-n'"},
    {"diff_of_one", {"diff", "0"}, "diff takes two trees, A and B"},
    {"diff_with_a_missing_tree", {"diff", "0", "none.dat"}, "cannot load 'none.dat'"},
    {"diff_with_a_cut_tree", {"diff", "short.dat", "0"}, "Read past End-of-File"},
};
INSTANTIATE_TEST_SUITE_P(Lines, RefusedCommand, ::testing::ValuesIn(kRefusedLines), CaseName());

// A command refused for what the machine lacks: the lack made good, the same
// command line works.
struct Remedied {
  const char* name;
  std::vector<std::string> args;
  // Runs between two runs of the same command line, in the test's current folder.
  std::function<void()> remedy;
};
PRINTS_AS_ITS_NAME(Remedied)

class RefusedThenRemedied : public ::testing::TestWithParam<Remedied> {};

TEST_P(RefusedThenRemedied, WorksTheSecondTime) {
  const Remedied& c = GetParam();
  ScratchDir dir;
  make_slot("SAVE0", typical_tree());
  // The first run must fail for the lack itself; without this check a remedy that was not needed
  // would pass unseen.
  const ChildResult refused = relkit(c.args);
  EXPECT_EQ(refused.status, 2) << refused.err;
  c.remedy();
  const ChildResult again = relkit(c.args);
  EXPECT_EQ(again.status, 0) << again.err;
}

// The import case is remedied with a fresh export of slot 0. Its second run therefore has nothing
// to change, which is a success with status 0.
const Remedied kRemedies[] = {
    {"export_into_a_missing_folder", {"export", "0", "-o", "no/out.json"},
     [] { mkdir("no", 0755); }},
    {"export_of_an_empty_slot", {"export", "SAVE4"}, [] { make_slot("SAVE4", typical_tree()); }},
    {"import_of_a_missing_file", {"import", "0", "edit.json"},
     [] { write_file("edit.json", relkit({"export", "0"}).out); }},
    {"diff_with_a_missing_tree", {"diff", "0", "copy.dat"},
     [] { write_file("copy.dat", typical_tree()); }},
};
INSTANTIATE_TEST_SUITE_P(Lines, RefusedThenRemedied, ::testing::ValuesIn(kRemedies), CaseName());

// ---- Import ----------------------------------------------------------------------

// The tree the imports start from: the typical tree (the character Hero at
// 0, items at 1, 3, 4 and 6) and a backup that must stay as it is.
constexpr const char* kOldBackup = "the backup of an earlier save";

// Writes slot SAVE0 into the current folder when it is constructed, so a ScratchDir must be
// declared before it. `tree` and `exported` are then the good state that the tests compare with
// and edit copies of.
struct Game {
  std::string tree = typical_tree();
  std::string exported;
  Game() {
    make_slot("SAVE0", tree, "Zero");
    write_file("SAVE0/SAVETREE.BAK", kOldBackup);
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    const ChildResult r = relkit({"export", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    exported = r.out;
  }
  // Parses afresh on each call, so a test may damage one document and take another good one
  // afterwards.
  ordered_json doc() const { return ordered_json::parse(exported); }
  // The record of `index` in a document.
  static ordered_json& record(ordered_json& doc, int index) {
    // Looks for the index value, not the place: record 6 of the typical tree is at place 4. The
    // reference points into `doc` and may no longer be valid once records are added to it.
    for (ordered_json& r : doc["records"])
      if (r["index"] == index) return r;
    // An exception ends the test as failed, where a reference to some other record would let it go
    // on with a wrong edit.
    throw std::runtime_error("no record " + std::to_string(index));
  }
  // Holds only while no import has saved: tree and backup as the constructor wrote them, and no
  // further file in the slot.
  void expect_unchanged(const std::string& what) const {
    EXPECT_EQ(first_difference(read_file("SAVE0/SAVETREE.DAT"), tree), "") << what;
    EXPECT_EQ(read_file("SAVE0/SAVETREE.BAK"), kOldBackup) << what;
    EXPECT_EQ(folder_listing("SAVE0"),
              (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT"}))
        << what;
  }
};

std::string little_endian(int64_t value, int width) {
  std::string b;
  // The value is made unsigned before it is shifted, so negative numbers come out in two's
  // complement: -5 in 2 bytes is FB FF.
  for (int i = 0; i < width; ++i) b += char(uint8_t(uint64_t(value) >> (8 * i)));
  return b;
}

// One raw value changed: where in the record's body it lies, and the line
// the change shows as.
struct FieldEdit {
  const char* name;
  // The record's number in the tree, which counts the undecoded ones too.
  int record;
  const char* pointer;  // into the record's object
  ordered_json value;
  // Counted from the start of the record's body, as in RawField.
  size_t at;
  int width;  // 32: the name's bytes, from the hexadecimal value
  // A part of the printed line. Where only a label is given, as for most statistics, the values
  // are left to the comparison of bytes.
  const char* line;
};
PRINTS_AS_ITS_NAME(FieldEdit)

std::string name_hex(const std::string& name) {
  // Pads with zeros to 32 bytes, since the import takes nothing but all 64 digits: "Blade" is 5
  // bytes and then 27 zeros. A name longer than 32 bytes would be cut.
  std::string bytes = name;
  bytes.resize(32, '\0');
  return hex_of(bytes, 0, 32);
}

// The tree with the edit's bytes in place.
std::string edited(const std::string& tree, const FieldEdit& e) {
  std::string b = tree;
  // walk_records() lists undecoded records as well, so the record number is the index here. at()
  // throws if the tree has no such record.
  const size_t at = walk_records(tree).at(size_t(e.record)).body + e.at;
  std::string bytes;
  // Width 32 marks a name, whose value is hexadecimal text: its first pair "42" becomes the byte
  // 0x42, the B of Blade. Any other width is a number of that many bytes.
  if (e.width == 32) {
    const std::string hex = e.value.get<std::string>();
    for (size_t i = 0; i < 32; ++i) bytes += char(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  } else {
    bytes = little_endian(e.value.get<int64_t>(), e.width);
  }
  // Replaces as many bytes as it puts in, so the tree keeps its length and each later record its
  // place.
  b.replace(at, bytes.size(), bytes);
  return b;
}

// Serves both ImportOf and DiffOf, so one row checks that import writes the field and that diff
// shows it the same way. Offsets follow from the row: /enchantments/3 lies 3 * 4 = 12 bytes into
// the slots and is shown as Ench 4, counted from 1. Weight is shown in quarters, so raw 10 reads
// 2.50. Several rows sit on a limit of their type, such as 32767 for two bytes.
const FieldEdit kFieldEdits[] = {
    {"item_name", 1, "/name/raw", name_hex("Blade"), kItemNameAt, 32, "Name      Silver %it -> Blade"},
    {"item_group", 1, "/kind/raw/0", 2, kItemGroupAt, 2, "Type      Dagger -> Cuirass"},
    {"item_subgroup", 1, "/kind/raw/1", 7, kItemSubgroupAt, 2, "Type      Dagger -> Longsword"},
    {"material", 1, "/material/raw", 9, kItemMaterialAt, 1, "Material  Iron -> Daedric"},
    {"uses", 1, "/uses/raw", -5, kItemUsesAt, 2, "Uses      10 -> -5"},
    {"max_uses", 1, "/max_uses/raw", 32767, kItemMaxUsesAt, 2, "Max Uses  20 -> 32767"},
    {"cost", 1, "/cost/raw", 999, kItemCostAt, 4, "Cost      100 -> 999"},
    {"cost_at_its_low_limit", 1, "/cost/raw", INT32_MIN, kItemCostAt, 4, "Cost      100 -> -2147483648"},
    {"weight", 1, "/weight/raw", 10, kItemWeightAt, 1, "Weight    2.00 -> 2.50"},
    {"enchantment_points", 1, "/enchantment_points/raw", 77, kItemEnchantmentPointsAt, 2, "EP        5 -> 77"},
    {"construction", 1, "/construction/raw", -56, kItemConstructionAt, 1, "Construc  0 -> -56"},
    {"color", 1, "/color/raw", 12, kItemColorAt, 1, "Color     3 -> 12"},
    {"enchantment", 1, "/enchantments/3/raw", slot_word(2, 14), kItemEnchantmentsAt + 12, 4,
     "Ench 4    <none> -> Cast Strikes: Fireball"},
    {"emptied_enchantment", 3, "/enchantments/0/raw", -1, kItemEnchantmentsAt, 4,
     "Ench 1    Cast Strikes: Fireball -> <none>"},
    {"picture", 1, "/picture/raw", 0x7505, kItemPictureAt, 2, "Picture   Dagger #1 -> Dagger #2"},
    {"character_name", 0, "/name/raw", name_hex("Zed \x82"), kCharNameAt, 32, "Name      Hero -> Zed é"},
    {"gold", 0, "/gold/raw", INT32_MAX, kCharGoldAt, 4, "Gold      500 -> 2147483647"},
    {"strength", 0, "/strength/raw", 99, kCharStatsAt, 2, "Strength  "},
    {"intelligence", 0, "/intelligence/raw", -32768, kCharStatsAt + 2, 2, "Intelligence "},
    {"willpower", 0, "/willpower/raw", 1, kCharStatsAt + 4, 2, "Willpower "},
    {"agility", 0, "/agility/raw", 2, kCharStatsAt + 6, 2, "Agility   "},
    {"endurance", 0, "/endurance/raw", 3, kCharStatsAt + 8, 2, "Endurance "},
    {"personality", 0, "/personality/raw", 32767, kCharStatsAt + 10, 2, "Personality 50 -> 32767"},
    {"speed", 0, "/speed/raw", 4, kCharStatsAt + 12, 2, "Speed     "},
    {"luck", 0, "/luck/raw", 5, kCharStatsAt + 14, 2, "Luck      "},
};

class ImportOf : public ::testing::TestWithParam<FieldEdit> {};

TEST_P(ImportOf, OneRawValueChangesThoseBytesAloneAndKeepsTheOldTreeAsTheBackup) {
  const FieldEdit& e = GetParam();
  ScratchDir dir;
  Game game;
  ordered_json doc = game.doc();
  // Changes `raw` alone and leaves the exported text beside it as it was. The import must go by
  // `raw` and not take the old text for a conflict.
  Game::record(doc, e.record)[ordered_json::json_pointer(e.pointer)] = e.value;
  // Written with indentation, unlike the export, so the import cannot depend on the layout of the
  // lines.
  write_file("edit.json", doc.dump(2));

  const ChildResult r = relkit({"import", "0", "edit.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Holds(r.out, e.line));
  EXPECT_TRUE(Holds(r.out, "1 change in 1 record saved in 'SAVE0/SAVETREE.DAT'.\n"));
  // Compares the whole file with the expected one, so a stray change in any other record fails as
  // well.
  EXPECT_EQ(first_difference(read_file("SAVE0/SAVETREE.DAT"), edited(game.tree, e)), "");
  // The old backup's text is gone: the tree as it was before the import takes its place.
  EXPECT_EQ(read_file("SAVE0/SAVETREE.BAK"), game.tree);
  // The import is the slot's first save: its tree is kept for good too.
  EXPECT_EQ(read_file("SAVE0/SAVETREE.DAT.relkit-orig"), game.tree);
  EXPECT_EQ(folder_listing("SAVE0"), (std::vector<std::string>{"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT",
                                                              "SAVETREE.DAT.relkit-orig"}));
}

INSTANTIATE_TEST_SUITE_P(Fields, ImportOf, ::testing::ValuesIn(kFieldEdits), CaseName());

TEST(Import, DryRunListsTheChangesAndWritesNothing) {
  ScratchDir dir;
  Game game;
  ordered_json doc = game.doc();
  // The item is changed before the character, yet the expected lines come in record order, 0
  // before 1.
  Game::record(doc, 1)["cost"]["raw"] = 7;
  Game::record(doc, 0)["gold"]["raw"] = 8;
  // Here the option stands before the slot; the test of --force has its option last.
  const ChildResult r = relkit_reading({"import", "--dry-run", "0", "-"}, doc.dump());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Holds(r.out, "   0 Hero               Gold      500 -> 8\n"
                               "   1 Silver %it         Cost      100 -> 7\n"
                               "2 changes in 2 records; nothing was written (--dry-run).\n"));
  game.expect_unchanged("dry run");
}

TEST(Import, OfATreeFileSavesItInItsOwnFolder) {
  ScratchDir dir;
  mkdir("copies", 0755);
  write_file("copies/old.dat", typical_tree());
  ordered_json doc = ordered_json::parse(relkit({"export", "copies/old.dat"}).out);
  Game::record(doc, 4)["uses"]["raw"] = 1;
  write_file("edit.json", doc.dump());
  const ChildResult r = relkit({"import", "copies/old.dat", "edit.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The backup's name is made from the tree's own, old.dat giving old.bak, while the copy kept for
  // good adds its ending to the full name.
  EXPECT_EQ(read_file("copies/old.bak"), typical_tree().bytes());
  EXPECT_NE(read_file("copies/old.dat"), typical_tree().bytes());
  EXPECT_EQ(read_file("copies/old.dat.relkit-orig"), typical_tree().bytes());
  EXPECT_EQ(folder_listing("copies"), (std::vector<std::string>{"old.bak", "old.dat", "old.dat.relkit-orig"}));
  EXPECT_EQ(folder_listing("."), (std::vector<std::string>{"copies", "edit.json"}));
}

// The import saves as the editor does: the tree keeps its mode, and a tree
// that is a link stays one, its target taking the new tree.
TEST(Import, KeepsTheTreesModeAndItsLink) {
  ScratchDir dir;
  Game game;
  // A mode that no new file would get by default, so it can only be there afterwards if the import
  // carried it over.
  chmod("SAVE0/SAVETREE.DAT", 0604);
  mkdir("elsewhere", 0755);
  write_file("elsewhere/tree.dat", typical_tree());
  chmod("elsewhere/tree.dat", 0640);
  // Makes the slot folder with an empty tree, which is then exchanged for a link. The link's
  // target is relative to SAVE1, hence the leading "..".
  make_slot("SAVE1", "");
  unlink("SAVE1/SAVETREE.DAT");
  symlink("../elsewhere/tree.dat", "SAVE1/SAVETREE.DAT");
  for (const char* slot : {"0", "1"}) {
    ordered_json doc = ordered_json::parse(relkit({"export", slot}).out);
    Game::record(doc, 1)["cost"]["raw"] = 5;
    write_file("edit.json", doc.dump());
    const ChildResult r = relkit({"import", slot, "edit.json"});
    EXPECT_EQ(r.status, 0) << slot << r.err;
  }
  struct stat st {};
  ASSERT_EQ(stat("SAVE0/SAVETREE.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  // lstat looks at the link itself, and stat below at the file it leads to. Replacing the link by
  // a new file would fail the first check and leave the target with its old bytes.
  ASSERT_EQ(lstat("SAVE1/SAVETREE.DAT", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat("elsewhere/tree.dat", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(read_file("elsewhere/tree.dat"), typical_tree().bytes());
  EXPECT_NE(read_file("SAVE0/SAVETREE.DAT"), game.tree);
}

TEST(Import, ForceTakesAFileExportedFromAnotherStateOfTheSave) {
  ScratchDir dir;
  Game game;
  ordered_json doc = game.doc();
  // Has the form of a hash but is not the one of this tree, so the file counts as exported from
  // another state.
  doc["content_hash"] = "0123456789abcdef";
  Game::record(doc, 6)["cost"]["raw"] = 1;
  write_file("edit.json", doc.dump());
  // Without --force the same file must be refused first; otherwise the success below would prove
  // nothing.
  EXPECT_EQ(relkit({"import", "0", "edit.json"}).status, 2);
  game.expect_unchanged("stale");
  const ChildResult r = relkit({"import", "0", "edit.json", "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Holds(r.out, "   6 Diamond            Cost      2000 -> 1\n"));
}

// A bad file: made from the good export, named in the messages as the file
// or as standard input.
struct BadInput {
  const char* name;
  // Gets the good export and returns the bad text. It runs inside the test, after Game has been
  // made.
  std::function<std::string(const std::string& exported)> make;
  // Their number matters too: the test expects exactly this many lines and the closing one.
  std::vector<std::string> messages;  // each a line of its own, after "relkit: import: "
  bool from_standard_input = false;
};
PRINTS_AS_ITS_NAME(BadInput)

std::function<std::string(const std::string&)> changed(std::function<void(ordered_json&)> change) {
  // Wraps an edit of the parsed document as a `make` function. The result is printed anew with
  // indentation, so these cases name a place by its path; cases that expect a line number use
  // edited_text(), which keeps the export's lines.
  return [change](const std::string& exported) {
    ordered_json doc = ordered_json::parse(exported);
    change(doc);
    return doc.dump(2);
  };
}

// The export with `from` replaced by `to` on the first record's line.
std::function<std::string(const std::string&)> edited_text(std::string from, std::string to) {
  // Replaces the first occurrence only. `from` has to be in the export: if it is not, find() gives
  // npos and replace() throws.
  return [from, to](const std::string& exported) {
    std::string text = exported;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
}

// Where `what` first stands in the export: "line L, column C".
std::string place_of(const std::string& exported, const std::string& what) {
  const size_t at = exported.find(what);
  const size_t start = exported.rfind('\n', at) + 1;
  size_t line = 1;
  for (size_t i = 0; i < at; ++i) line += exported[i] == '\n';
  return "line " + std::to_string(line) + ", column " + std::to_string(at - start + 1);
}

// Record 1 is also at place 1 of the export, which is why messages about it read ".records[1]
// (record 1)".
ordered_json& first_item(ordered_json& doc) { return Game::record(doc, 1); }

// In the paths, the number in brackets is the place in the file and the one in parentheses the
// record's own index. The export holds five records, so one that is appended is .records[5], and
// record 6 is .records[4]. Some messages leave out the start or the end of their line.
const BadInput kBadInputs[] = {
    {"syntax_error", edited_text("\"gold\":{", "\"gold\"{"), {"edit.json: line 7, column "}},
    {"wrong_type", changed([](ordered_json& d) { first_item(d)["cost"]["raw"] = "999"; }),
     {"edit.json: .records[1] (record 1).cost.raw: an integer is needed, not a string\n"}},
    {"a_fraction", changed([](ordered_json& d) { first_item(d)["weight"]["raw"] = 2.5; }),
     {"edit.json: .records[1] (record 1).weight.raw: an integer is needed, not a number with a fraction\n"}},
    {"a_field_not_an_object", changed([](ordered_json& d) { first_item(d)["uses"] = 4; }),
     {"edit.json: .records[1] (record 1).uses: an object with \"raw\" is needed, not an integer\n"}},
    {"out_of_range", changed([](ordered_json& d) { first_item(d)["uses"]["raw"] = 40000; }),
     {"edit.json: .records[1] (record 1).uses.raw: 40000 is outside -32768 to 32767\n"}},
    {"negative_for_an_unsigned_field",
     changed([](ordered_json& d) { first_item(d)["picture"]["raw"] = -1; }),
     {".records[1] (record 1).picture.raw: -1 is outside 0 to 65535\n"}},
    {"beyond_64_bits",
     changed([](ordered_json& d) { first_item(d)["cost"]["raw"] = UINT64_MAX; }),
     {".cost.raw: 18446744073709551615 is outside -2147483648 to 2147483647\n"}},
    {"a_name_too_short", changed([](ordered_json& d) { first_item(d)["name"]["raw"] = "41"; }),
     {".records[1] (record 1).name.raw: the name's 32 bytes are needed as 64 hexadecimal digits\n"}},
    {"unknown_field",
     changed([](ordered_json& d) { first_item(d)["colour"] = {{"raw", 1}}; }),
     {"edit.json: .records[1] (record 1): unknown field 'colour'\n"}},
    {"unknown_field_of_a_field",
     changed([](ordered_json& d) { first_item(d)["cost"]["text"] = "100"; }),
     {"edit.json: .records[1] (record 1).cost: unknown field 'text'\n"}},
    {"unknown_field_at_the_top",
     changed([](ordered_json& d) { d["comment"] = "mine"; }), {"edit.json: .: unknown field 'comment'\n"}},
    {"unknown_record_undecoded",
     changed([](ordered_json& d) { d["records"].push_back({{"index", 2}, {"type", 9}}); }),
     {"edit.json: .records[5] (record 2): the tree has no item or character record 2\n"}},
    {"unknown_record_past_the_end",
     changed([](ordered_json& d) { d["records"].push_back({{"index", 1999}, {"type", 2}}); }),
     {".records[5] (record 1999): the tree has no item or character record 1999\n"}},
    {"mismatched_type", changed([](ordered_json& d) { first_item(d)["type"] = 3; }),
     {"edit.json: .records[1] (record 1): record 1 is of type 2 in the tree, not 3\n"}},
    {"a_record_twice",
     changed([](ordered_json& d) { d["records"].push_back(first_item(d)); }),
     {".records[5] (record 1): the record is listed twice (also at .records[1])\n"}},
    {"stale_hash", changed([](ordered_json& d) { d["content_hash"] = "00000000000000ff"; }),
     {"edit.json: .content_hash: the save changed since it was exported (--force imports anyway)\n"}},
    {"no_hash", changed([](ordered_json& d) { d.erase("content_hash"); }),
     {"edit.json: .content_hash: missing: the save it was exported from is not known"}},
    {"another_format", changed([](ordered_json& d) { d["format"] = "other"; }),
     {"edit.json: .format: not a save tree from relkit export (\"relkit-savetree\" expected)\n"}},
    {"changed_kind_text",
     changed([](ordered_json& d) { first_item(d)["kind"]["text"] = "Longsword"; }),
     {"edit.json: .records[1] (record 1).kind.text: the text was changed but not \"raw\""}},
    {"changed_name_text",
     changed([](ordered_json& d) { Game::record(d, 0)["name"]["text"] = "Zed"; }),
     {".records[0] (record 0).name.text: the text was changed but not \"raw\""}},
    {"changed_enchantment_text",
     changed([](ordered_json& d) { first_item(d)["enchantments"][2]["text"] = "Cast Strikes: Fireball"; }),
     {".records[1] (record 1).enchantments[2].text: the text was changed but not \"raw\""}},
    {"changed_computed_value",
     changed([](ordered_json& d) { first_item(d)["computed_value"]["value"] = 1; }),
     {".records[1] (record 1).computed_value: the value is computed from the kind, the material "
      "and the enchantments, and cannot be set\n"}},
    {"two_errors_two_lines",
     changed([](ordered_json& d) {
       // Errors in two records: the import must go on after the first and report both in one run.
       first_item(d)["uses"]["raw"] = 40000;
       Game::record(d, 6)["color"]["raw"] = "red";
     }),
     {".records[1] (record 1).uses.raw: 40000 is outside -32768 to 32767\n",
      ".records[4] (record 6).color.raw: an integer is needed, not a string\n"}},
    {"empty_file", [](const std::string&) { return std::string(); }, {"edit.json: the file is empty\n"}},
    {"empty_standard_input", [](const std::string&) { return std::string(" \n"); },
     {"standard input: the file is empty\n"}, true},
    {"not_utf8", edited_text("Silver %it\"", "Silver \xE9it\""),
     {"edit.json: line 8, column "}},
    {"not_an_object", [](const std::string&) { return std::string("[1, 2]"); },
     {"edit.json: .: an object from relkit export is needed, not an array\n"}},
    {"nested_too_deep",
     [](const std::string&) {
       // The brackets are balanced, so depth is the only thing wrong, and about 400 KB is far
       // below the 16 MiB limit on size.
       return "{\"records\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
     },
     {"edit.json: .: nested deeper than any export (16 levels)\n"}},
    {"more_values_than_an_export",
     [](const std::string&) {
       // 1100001 numbers exceed the limit of 1000000 values in about 2.2 MB, so it is not the
       // limit on size that refuses them. The last 1 is added apart to avoid a trailing comma.
       std::string ones;
       for (int i = 0; i < 1100000; ++i) ones += "1,";
       return "{\"records\": [" + ones + "1]}";
     },
     {"edit.json: .: more values than any export holds (1000000)\n"}},
    {"a_number_beyond_any_double", edited_text("\"cost\":{\"raw\":100}", "\"cost\":{\"raw\":-1e999}"),
     {"edit.json: .: number overflow parsing '-1e999'\n"}},
    {"cut_short", [](const std::string& e) { return e.substr(0, e.size() / 2); },
     {"edit.json: line "}},
};

class BadImport : public ::testing::TestWithParam<BadInput> {};

// Refuses the bad file first and imports a good one afterwards in the same folder, so anything the
// refusal left behind that blocks a later import would show.
TEST_P(BadImport, IsRefusedLineByLineWithNothingWrittenAndTheGoodFileThenImports) {
  const BadInput& c = GetParam();
  ScratchDir dir;
  Game game;
  const std::string bad = c.make(game.exported);
  ChildResult r;
  if (c.from_standard_input) {
    r = relkit_reading({"import", "0", "-"}, bad);
  } else {
    write_file("edit.json", bad);
    r = relkit({"import", "0", "edit.json"});
  }
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  for (const std::string& m : c.messages) EXPECT_TRUE(Holds(r.err, m));
  // One message a line, then the word that nothing changed.
  const std::string last = "relkit: import: nothing was written\n";
  // Compares the end of the output. std::min keeps the subtraction from wrapping below zero when
  // the output is shorter than the expected line.
  EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), last.size())), last);
  size_t lines = 0;
  for (char ch : r.err) lines += ch == '\n';
  // One line for each message and one for the closing line: a case with two messages must give 3.
  // Further errors that follow from the first would break this.
  EXPECT_EQ(lines, c.messages.size() + 1) << r.err;
  game.expect_unchanged(c.name);

  // The cause removed, the same session imports.
  ordered_json good = game.doc();
  first_item(good)["cost"]["raw"] = 5;
  write_file("edit.json", good.dump());
  const ChildResult retry = relkit({"import", "0", "edit.json"});
  EXPECT_EQ(retry.status, 0) << retry.err;
  EXPECT_EQ(read_file("SAVE0/SAVETREE.BAK"), game.tree);
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadImport, ::testing::ValuesIn(kBadInputs), CaseName());

TEST(BadImport, NamesTheLineAndColumnOfASyntaxErrorAndOfABadByte) {
  ScratchDir dir;
  Game game;
  struct Case {
    // `at` is the text that begins where the error must be reported, looked for in the changed
    // file: the brace where the colon is missing, or the bad byte itself.
    std::string from, to, at, message;
  };
  for (const Case& c : {Case{"\"gold\":{", "\"gold\"{", "{\"raw\":500", "syntax error: "},
                        Case{"Silver %it\"", "Silver \xE9it\"", "\xE9it\"", "not UTF-8 text (byte 0xE9)\n"}}) {
    std::string text = game.exported;
    text.replace(text.find(c.from), c.from.size(), c.to);
    write_file("edit.json", text);
    const ChildResult r = relkit({"import", "0", "edit.json"});
    EXPECT_EQ(r.status, 2);
    // place_of() counts in the edited text and not in the export, since that is the file the
    // import reads.
    EXPECT_TRUE(Holds(r.err, "relkit: import: edit.json: " + place_of(text, c.at) + ": " + c.message));
  }
}

// Standard input that is a terminal would wait for a user to type JSON: the
// import says so at once and reads nothing; piped, the same import runs.
TEST(BadImport, StandardInputThatIsATerminalIsRefusedUnread) {
  ScratchDir dir;
  Game game;
  // Makes a pseudo-terminal to use as standard input. O_NOCTTY keeps it from becoming the
  // controlling terminal of the test; its other end can be opened only after grantpt() and
  // unlockpt().
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const ChildResult r = run_program(RELKIT_BINARY, {"import", "0", "-"}, ptsname(master));
  // Closed only after the run, so the terminal stays alive for as long as the import could look at
  // it.
  close(master);
  EXPECT_EQ(r.status, 2);
  // The whole of standard error is this one line: the closing "nothing was written" that the bad
  // files get is not expected here.
  EXPECT_EQ(r.err,
            "relkit: import: standard input is a terminal: give the JSON through a pipe or name "
            "its file\n");
  game.expect_unchanged("a terminal");
  ordered_json good = game.doc();
  first_item(good)["cost"]["raw"] = 5;
  EXPECT_EQ(relkit_reading({"import", "0", "-"}, good.dump()).status, 0);
}

TEST(BadImport, AFileOfAHundredMegabytesIsRefusedUnparsed) {
  ScratchDir dir;
  Game game;
  const int fd = open("huge.json", O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Sets the length to 100 * 2^20 = 104857600 bytes without writing any, so the file costs next to
  // no disk space. The cast makes the shift happen in off_t.
  ASSERT_EQ(ftruncate(fd, off_t(100) << 20), 0);
  close(fd);
  for (bool piped : {false, true}) {
    // Given as standard input the file has no name, so the limit must hold there too and the
    // message must say "standard input".
    const ChildResult r = piped ? run_program(RELKIT_BINARY, {"import", "0", "-"}, "huge.json")
                                : relkit({"import", "0", "huge.json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Holds(r.err, std::string("relkit: import: ") +
                                 (piped ? "standard input" : "huge.json") +
                                 ": larger than any export of a tree (16 MiB)\n"));
    game.expect_unchanged(piped ? "piped" : "named");
  }
  unlink("huge.json");
  ordered_json good = game.doc();
  first_item(good)["cost"]["raw"] = 5;
  write_file("edit.json", good.dump());
  EXPECT_EQ(relkit({"import", "0", "edit.json"}).status, 0);
}

// A save that cannot go ahead: refused with the reason, the tree as it was;
// the cause removed, the same import saves.
struct BlockedSave {
  const char* name;
  // Runs after the export and the edit are done, so only the import meets the obstacle; `unblock`
  // must undo it fully for the second run.
  std::function<void()> block;
  std::function<void()> unblock;
  const char* message;
  std::vector<std::string> left;  // the slot folder afterwards
};
PRINTS_AS_ITS_NAME(BlockedSave)

int held_lock = -1;

// held_lock carries the descriptor from one case's block to its unblock.
const BlockedSave kBlockedSaves[] = {
    {"write_protected_tree", [] { chmod("SAVE0/SAVETREE.DAT", 0444); },
     [] { chmod("SAVE0/SAVETREE.DAT", 0644); },
     "could not save 'SAVE0/SAVETREE.DAT': The file is write-protected",
     {"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT"}},
    {"slot_locked_by_another_program",
     [] {
       // An exclusive flock on the slot's folder, held by the test, plays the other program. It
       // lasts until the descriptor is closed in unblock.
       held_lock = open("SAVE0", O_RDONLY | O_DIRECTORY);
       flock(held_lock, LOCK_EX);
     },
     [] { close(held_lock); },
     "could not save 'SAVE0/SAVETREE.DAT': Another program is saving this slot; try again",
     {"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT"}},
    {"backup_name_taken_by_a_folder",
     [] {
       // A folder stands where the backup should go. The new tree then remains as SAVETREE.TMP, as
       // `left` lists, and the retry has to succeed with that file still there.
       unlink("SAVE0/SAVETREE.BAK");
       mkdir("SAVE0/SAVETREE.BAK", 0755);
     },
     [] { rmdir("SAVE0/SAVETREE.BAK"); },
     "could not keep the old tree as its backup; the new tree is left as SAVETREE.TMP",
     {"SAVENAME.TXT", "SAVETREE.BAK", "SAVETREE.DAT", "SAVETREE.TMP"}},
};

class BlockedImport : public ::testing::TestWithParam<BlockedSave> {};

TEST_P(BlockedImport, SaysWhyKeepsTheTreeAndSavesOnceUnblocked) {
  const BlockedSave& c = GetParam();
  ScratchDir dir;
  Game game;
  ordered_json doc = game.doc();
  first_item(doc)["cost"]["raw"] = 5;
  write_file("edit.json", doc.dump());
  c.block();
  const ChildResult r = relkit({"import", "0", "edit.json"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Holds(r.err, c.message));
  // Only the tree is compared here, not the backup, because one of the cases puts a folder in the
  // backup's place.
  EXPECT_EQ(read_file("SAVE0/SAVETREE.DAT"), game.tree);
  EXPECT_EQ(folder_listing("SAVE0"), c.left);
  c.unblock();
  const ChildResult retry = relkit({"import", "0", "edit.json"});
  // The same edit.json is used again; its hash still fits because the blocked run left the tree
  // unchanged.
  EXPECT_EQ(retry.status, 0) << retry.err;
  EXPECT_EQ(read_file("SAVE0/SAVETREE.BAK"), game.tree);
  EXPECT_NE(read_file("SAVE0/SAVETREE.DAT"), game.tree);
}

INSTANTIATE_TEST_SUITE_P(Saves, BlockedImport, ::testing::ValuesIn(kBlockedSaves), CaseName());

// ---- Diff ------------------------------------------------------------------------

// relkit diff of two trees written as files.
ChildResult diff_of(const std::string& a, const std::string& b) {
  // Leaves a.dat and b.dat in the current folder, so a caller can run further commands on the same
  // pair.
  write_file("a.dat", a);
  write_file("b.dat", b);
  return relkit({"diff", "a.dat", "b.dat"});
}

class DiffOf : public ::testing::TestWithParam<FieldEdit> {};

TEST_P(DiffOf, OneChangedFieldIsOneLineAndStatusOne) {
  const FieldEdit& e = GetParam();
  ScratchDir dir;
  ChildResult r = diff_of(typical_tree(), edited(typical_tree(), e));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Holds(r.out, e.line));
  // Just one line in all, so a change of one field must not also be listed as bytes that differ.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  // Reads the files that diff_of() left. Status 1 for trees that differ has to hold with --json as
  // well.
  r = relkit({"diff", "--json", "a.dat", "b.dat"});
  EXPECT_EQ(r.status, 1) << r.err;
  const ordered_json doc = ordered_json::parse(r.out);
  EXPECT_EQ(doc["same"], false);
  ASSERT_EQ(doc["changes"].size(), 1u);
  EXPECT_EQ(doc["changes"][0]["index"], e.record);
  EXPECT_TRUE(Holds(doc["changes"][0]["line"].get<std::string>(), e.line));
}

INSTANTIATE_TEST_SUITE_P(Fields, DiffOf, ::testing::ValuesIn(kFieldEdits), CaseName());

// Changes no field shows: at a file offset of the typical tree (its records
// begin at 19: the character, the dagger, a type-9 record...).
struct ByteChange {
  const char* name;
  // Gets the walked records and returns an offset in the file, so the cases need not fix numbers
  // that depend on the sizes of earlier records.
  std::function<size_t(const std::vector<WalkedRecord>&)> at;
  // The whole output and not a part of it, so nothing else may be listed.
  const char* line;
};
PRINTS_AS_ITS_NAME(ByteChange)

const ByteChange kByteChanges[] = {
    {"header", [](const std::vector<WalkedRecord>&) { return size_t(3); },
     "     (header)           bytes differ\n"},
    {"undecoded_record", [](const std::vector<WalkedRecord>& w) { return w[2].body + 5; },
     "   2                    bytes differ\n"},
    {"item_header_bytes", [](const std::vector<WalkedRecord>& w) { return w[1].body + 3; },
     "   1 Silver %it         bytes differ\n"},
    {"item_remainder", [](const std::vector<WalkedRecord>& w) { return w[3].body + kItemDecodedSize + 2; },
     "   3 Old Cuirass        bytes differ\n"},
    {"character_bytes", [](const std::vector<WalkedRecord>& w) { return w[0].body + 150; },
     "   0 Hero               bytes differ\n"},
    {"extra_bytes", [](const std::vector<WalkedRecord>& w) { return w.back().body + 4; },
     "     (after the records) bytes differ\n"},
};

class DiffOfBytes : public ::testing::TestWithParam<ByteChange> {};

TEST_P(DiffOfBytes, AreListedAsBytesThatDiffer) {
  const ByteChange& c = GetParam();
  ScratchDir dir;
  const std::string a = typical_tree().bytes();
  std::string b = a;
  // Flipping one bit makes the byte differ whatever it was before, which setting it to a fixed
  // value would not ensure.
  b[c.at(walk_records(a))] ^= 0x40;
  const ChildResult r = diff_of(a, b);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, c.line);
}

INSTANTIATE_TEST_SUITE_P(Bytes, DiffOfBytes, ::testing::ValuesIn(kByteChanges), CaseName());

TEST(Diff, OfTheBackupAndTheTreeAfterAnImportListsTheImport) {
  ScratchDir dir;
  Game game;
  ordered_json doc = game.doc();
  first_item(doc)["cost"]["raw"] = 5;
  Game::record(doc, 0)["personality"]["raw"] = 70;
  write_file("edit.json", doc.dump());
  ASSERT_EQ(relkit({"import", "0", "edit.json"}).status, 0);
  // The backup comes first, so the old values stand left of the arrows. One tree is named by its
  // path and the other by its slot.
  const ChildResult r = relkit({"diff", "SAVE0/SAVETREE.BAK", "0"});
  EXPECT_EQ(r.status, 1) << r.err;
  // The item was edited first, but the lines follow the order of the records.
  EXPECT_EQ(r.out,
            "   0 Hero               Personality 50 -> 70\n"
            "   1 Silver %it         Cost      100 -> 5\n");
}

TEST(Diff, OfEqualTreesSaysNothingAndIsZero) {
  ScratchDir dir;
  // Needs at least eleven fixtures. SAVE1 and copy.dat are written again in each round.
  for (const Fixture& f : {fixtures()[0], fixtures()[5], fixtures()[10]}) {
    make_slot("SAVE1", f.bytes);
    write_file("copy.dat", f.bytes);
    ChildResult r = relkit({"diff", "copy.dat", "save1"});
    EXPECT_EQ(r.status, 0) << f.name << r.err;
    EXPECT_EQ(r.out, "") << f.name;
    // The two sides are swapped for the JSON run, and the slot is given by number instead of by
    // name.
    r = relkit({"diff", "--json", "1", "copy.dat"});
    EXPECT_EQ(r.status, 0) << f.name << r.err;
    const ordered_json doc = ordered_json::parse(r.out);
    EXPECT_EQ(doc["same"], true);
    EXPECT_TRUE(doc["changes"].empty());
  }
}

TEST(Diff, AFieldAndBytesNoFieldShowsAreBothListed) {
  ScratchDir dir;
  const std::string a = typical_tree().bytes();
  std::string b = a;
  const size_t body = walk_records(a)[1].body;
  b.replace(body + kItemCostAt, 4, little_endian(999, 4));
  // Flips a bit in a part of the record that no field shows, on the same item whose cost was
  // changed.
  b[body + kItemWord110At] ^= 1;
  const ChildResult r = diff_of(a, b);
  EXPECT_EQ(r.status, 1) << r.err;
  // The record gets a second line, reading "other bytes differ" because a field of it is already
  // listed; with no field changed the words are "bytes differ".
  EXPECT_EQ(r.out,
            "   1 Silver %it         Cost      100 -> 999\n"
            "   1 Silver %it         other bytes differ\n");
}

TEST(Diff, ASaleIsOneLine) {
  ScratchDir dir;
  const std::string a = typical_tree().bytes();
  std::string b = a;
  const size_t body = walk_records(a)[4].body;  // the ring
  const std::string name = std::string("Letter of Credit") + std::string(16, '\0');
  // "Letter of Credit" has exactly 16 letters, so the next line has to add the terminator. Bytes
  // 17 to 31 keep what the ring's name left there, and the sale must be recognised all the same.
  b.replace(body + kItemNameAt, 16, name.substr(0, 16));
  b[body + kItemNameAt + 16] = '\0';
  b.replace(body + kItemGroupAt, 2, little_endian(27, 2));
  b.replace(body + kItemSubgroupAt, 2, little_endian(2, 2));
  // Both pictures get the same value: 0x6888 is stored as 88 68.
  b.replace(body + kItemPictureAt, 2, little_endian(0x6888, 2));
  b.replace(body + kItemPicture2At, 2, little_endian(0x6888, 2));
  b.replace(body + kItemCostAt, 4, little_endian(175, 4));
  b[body + kItemWeightAt] = 0;
  const ChildResult r = diff_of(a, b);
  EXPECT_EQ(r.status, 1) << r.err;
  // Name, kind, pictures, cost and weight all changed, yet one line stands for them. It takes the
  // name from the old tree and the price from the new cost, 175.
  EXPECT_EQ(r.out, "   4 Ring of Khajiit    sold for 175\n");
}

}  // namespace

namespace {

// Help for a command is the commands' usage, on standard output.
TEST(CommandHelp, ListsTheCommandsWithoutATerminal) {
  ScratchDir dir;
  for (const char* command : {"export", "import", "diff"}) {
    const ChildResult r = relkit({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.err, "") << command;
    // rfind() with position 0 can match only at the very start, so 0 means that the output begins
    // with this text.
    EXPECT_EQ(r.out.rfind("Usage:\n       relkit export [GAME_FOLDER] SLOT [-o FILE]\n", 0), 0u) << r.out;
    EXPECT_TRUE(Holds(r.out, "For scripts: export prints")) << command;
  }
  // Asking for help must work with no slot anywhere and leave the folder empty.
  EXPECT_EQ(folder_listing("."), std::vector<std::string>{});
}

}  // namespace
