// The item catalogue: item kinds, picture ids and enchantments. Row order is
// part of the interface (the editor keeps rows by index), so every table is in
// the order of the game's own lists, ending in its terminator row.
#include "game/common/catalogue.h"

// Three constant tables hold the data with which the numbers in an item record can be named and
// priced, and no code runs here. Each array has one slot beyond its count for the terminator, so a
// count must equal the rows before it, 292 for this table. Too many rows fail the build, but too
// few compile and leave zero-filled rows at the end, which here would repeat the pair 0, 0 of row
// 0. The first two numbers together identify a row; names do not, since "Boots" stands at 21, 78
// and 140. In group 7 the specific row 111 precedes the -1 row 112.
const ITEM_TYPE_DEF item_types[NUM_ITEM_TYPES + 1] = {
    {0, 0, 10, "Indulcet"},  // 0
    {0, 1, 10, "Sursam"},  // 1
    {0, 2, 10, "Quaesto Vil"},  // 2
    {0, 3, 10, "Aegrotat"},  // 3
    {1, 0, 10, "Glass Jar"},  // 4
    {1, 1, 10, "Glass Bottle"},  // 5
    {1, 2, 10, "Decanter"},  // 6
    {1, 3, 10, "Clay Jar"},  // 7
    {1, 4, 10, "Small Sack"},  // 8
    {1, 5, 10, "Large Sack"},  // 9
    {1, 6, 10, "Quiver"},  // 10
    {1, 7, 10, "Backpack"},  // 11
    {1, 8, 10, "Small Chest"},  // 12
    {1, 9, 10, "Wine Rack"},  // 13
    {1, 10, 10, "Large Chest"},  // 14
    {2, 0, 100, "Cuirass"},  // 15
    {2, 1, 50, "Gauntlets"},  // 16
    {2, 2, 80, "Greaves"},  // 17
    {2, 3, 60, "Left pauldron"},  // 18
    {2, 4, 60, "Right pauldron"},  // 19
    {2, 5, 80, "Helmet"},  // 20
    {2, 6, 50, "Boots"},  // 21
    {2, 7, 10, "Buckler"},  // 22
    {2, 8, 20, "Round Shield"},  // 23
    {2, 9, 30, "Kite Shield"},  // 24
    {2, 10, 50, "Tower Shield"},  // 25
    {3, 0, 8, "Dagger"},  // 26
    {3, 1, 3, "Tanto"},  // 27
    {3, 2, 10, "Staff"},  // 28
    {3, 3, 8, "Shortsword"},  // 29
    {3, 4, 8, "Wakazashi"},  // 30
    {3, 5, 10, "Broadsword"},  // 31
    {3, 6, 12, "Saber"},  // 32
    {3, 7, 15, "Longsword"},  // 33
    {3, 8, 25, "Katana"},  // 34
    {3, 9, 30, "Claymore"},  // 35
    {3, 10, 50, "Dai-Katana"},  // 36
    {3, 11, 10, "Mace"},  // 37
    {3, 12, 15, "Flail"},  // 38
    {3, 13, 20, "Warhammer"},  // 39
    {3, 14, 20, "Axe"},  // 40
    {3, 15, 20, "War Axe"},  // 41
    {3, 16, 10, "Short Bow"},  // 42
    {3, 17, 20, "Long Bow"},  // 43
    {3, 18, 10, "Arrow"},  // 44
    {4, -1, 10, "Random Magic Item"},  // 45
    {5, 0, 10, "Masque of Clavicus"},  // 46
    {5, 1, 10, "Mehrune's Razor"},  // 47
    {5, 2, 10, "Mace of Molag Bal"},  // 48
    {5, 3, 10, "Hircine Ring"},  // 49
    {5, 4, 10, "Sanguine Rose"},  // 50
    {5, 5, 10, "Oghma Infinium"},  // 51
    {5, 6, 10, "Wabbajack"},  // 52
    {5, 7, 10, "Ring of Namira"},  // 53
    {5, 8, 10, "Skull of Corruption"},  // 54
    {5, 9, 10, "Azura's Star"},  // 55
    {5, 10, 10, "Volendrung"},  // 56
    {5, 11, 10, "Warlock's Ring"},  // 57
    {5, 12, 10, "Auriel's Bow"},  // 58
    {5, 13, 10, "Necromancer's Amulet"},  // 59
    {5, 14, 10, "Chrysamere"},  // 60
    {5, 15, 10, "Lord's Mail"},  // 61
    {5, 16, 10, "Staff of Magnus"},  // 62
    {5, 17, 10, "Ring of Khajiit"},  // 63
    {5, 18, 10, "Ebony Mail"},  // 64
    {5, 19, 10, "Auriel's Shield"},  // 65
    {5, 20, 10, "Spell Breaker"},  // 66
    {5, 21, 10, "Skeleton's Key"},  // 67
    {5, 22, 10, "Ebony Blade"},  // 68
    {5, 23, 10, "Tamskers Blade"},  // 69
    {6, 0, 10, "Straps"},  // 70
    {6, 1, 10, "Armbands"},  // 71
    {6, 2, 10, "Kimono"},  // 72
    {6, 3, 10, "Fancy Armbands"},  // 73
    {6, 4, 10, "Sash"},  // 74
    {6, 5, 10, "Eodoric "},  // 75
    {6, 6, 10, "Shoes"},  // 76
    {6, 7, 10, "Tall Boots"},  // 77
    {6, 8, 10, "Boots"},  // 78
    {6, 9, 10, "Sandals"},  // 79
    {6, 10, 10, "Casual Pants"},  // 80
    {6, 11, 10, "Breeches"},  // 81
    {6, 12, 10, "Short Skirt"},  // 82
    {6, 13, 10, "Casual Cloak"},  // 83
    {6, 14, 10, "Formal Cloak"},  // 84
    {6, 15, 10, "Khajiit Suit"},  // 85
    {6, 16, 10, "Dwynnen Surcoat"},  // 86
    {6, 17, 10, "Short Tunic"},  // 87
    {6, 18, 10, "Formal Tunic"},  // 88
    {6, 19, 10, "Toga"},  // 89
    {6, 20, 10, "Reversible Tunic"},  // 90
    {6, 21, 10, "Loincloth"},  // 91
    {6, 22, 10, "Plain Robes"},  // 92
    {6, 23, 10, "Priest Robes"},  // 93
    {6, 24, 10, "Short Shirt"},  // 94
    {6, 25, 10, "Short Shirt + belt"},  // 95
    {6, 26, 10, "Long Shirt"},  // 96
    {6, 27, 10, "Long Shirt + belt"},  // 97
    {6, 28, 10, "Short Shirt + closed top"},  // 98
    {6, 29, 10, "Short Shirt + closed top + belt"},  // 99
    {6, 30, 10, "Long Shirt +  closed top"},  // 100
    {6, 31, 10, "Long Shirt + closed top + belt"},  // 101
    {6, 32, 10, "Open Tunic"},  // 102
    {6, 33, 10, "Wrap"},  // 103
    {6, 34, 10, "Long Skirt"},  // 104
    {6, 35, 10, "Anticlere Surcoat"},  // 105
    {6, 36, 10, "Challenger Straps"},  // 106
    {6, 37, 10, "Short Shirt (unchangeable)"},  // 107
    {6, 38, 10, "Long Shirt (unchangeable)"},  // 108
    {6, 39, 10, "Vest"},  // 109
    {6, 40, 10, "Champion Straps"},  // 110
    {7, 0, 10, "Book - Ogmha Type"},  // 111
    {7, -1, 10, "Random Book"},  // 112
    {8, -1, 10, "Unknown"},  // 113
    {9, 0, 10, "Torch"},  // 114
    {9, 1, 10, "Lantern"},  // 115
    {9, 2, 10, "Bandage"},  // 116
    {9, 3, 10, "Oil"},  // 117
    {9, 4, 10, "Candle"},  // 118
    {9, 5, 10, "Parchment"},  // 119
    {10, 0, 10, "Prayer Beads"},  // 120
    {10, 1, 10, "Rare Symbol"},  // 121
    {10, 2, 10, "Common Symbol"},  // 122
    {10, 3, 10, "Belt"},  // 123
    {10, 4, 10, "Holy Water"},  // 124
    {10, 5, 10, "Talisman"},  // 125
    {10, 6, 10, "Religious Item"},  // 126
    {10, 7, 10, "Small Statue"},  // 127
    {10, 8, 10, "Icon"},  // 128
    {10, 9, 10, "Scarab"},  // 129
    {10, 10, 10, "Holy Candle"},  // 130
    {10, 11, 10, "Holy Dagger"},  // 131
    {10, 12, 10, "Holy Tome"},  // 132
    {11, -1, 10, "Random Map"},  // 133
    {12, 0, 10, "Brassiere"},  // 134
    {12, 1, 10, "Formal Brassiere"},  // 135
    {12, 2, 10, "Peasant Blouse"},  // 136
    {12, 3, 10, "Eodoric"},  // 137
    {12, 4, 10, "Shoes"},  // 138
    {12, 5, 10, "Tall Boots"},  // 139
    {12, 6, 10, "Boots"},  // 140
    {12, 7, 10, "Sandals"},  // 141
    {12, 8, 10, "Casual Pants"},  // 142
    {12, 9, 10, "Casual Cloak"},  // 143
    {12, 10, 10, "Formal Cloak"},  // 144
    {12, 11, 10, "Khajiit Suit"},  // 145
    {12, 12, 10, "Formal Eodoric"},  // 146
    {12, 13, 10, "Evening Gown"},  // 147
    {12, 14, 10, "Day Down"},  // 148
    {12, 15, 10, "Casual Dress"},  // 149
    {12, 16, 10, "Strapless Dress"},  // 150
    {12, 17, 10, "Loincloth"},  // 151
    {12, 18, 10, "Plain Robes"},  // 152
    {12, 19, 10, "Priestess Robes"},  // 153
    {12, 20, 10, "Short Shirt"},  // 154
    {12, 21, 10, "Short Shirt + belt"},  // 155
    {12, 22, 10, "Long Shirt"},  // 156
    {12, 23, 10, "Long Shirt + belt"},  // 157
    {12, 24, 10, "Short Shirt, closed"},  // 158
    {12, 25, 10, "Short Shirt, closed + belt"},  // 159
    {12, 26, 10, "Long Shirt, closed"},  // 160
    {12, 27, 10, "Long Shirt, closed + belt"},  // 161
    {12, 28, 10, "Open Tunic"},  // 162
    {12, 29, 10, "Wrap"},  // 163
    {12, 30, 10, "Long Skirt"},  // 164
    {12, 31, 10, "Tights"},  // 165
    {12, 32, 10, "Short Shirt (unchangeable)"},  // 166
    {12, 33, 10, "Long Shirt (unchangeable)"},  // 167
    {12, 34, 10, "Vest"},  // 168
    {13, -1, 10, "Random Painting"},  // 169
    {14, 0, 10, "Ruby"},  // 170
    {14, 1, 100, "Emerald"},  // 171
    {14, 2, 500, "Saphire"},  // 172
    {14, 3, 1000, "Diamond"},  // 173
    {14, 4, 10, "Jade"},  // 174
    {14, 5, 10, "Turquoise"},  // 175
    {14, 6, 10, "Malachite"},  // 176
    {14, 7, 10, "Amber"},  // 177
    {15, 0, 10, "Twigs"},  // 178
    {15, 1, 10, "Green Leaves"},  // 179
    {15, 2, 10, "Red Flowers"},  // 180
    {15, 3, 10, "Yellow Flowers"},  // 181
    {15, 4, 10, "Root Tendrils"},  // 182
    {15, 5, 10, "Root Bulb"},  // 183
    {15, 6, 10, "Pine Branch  "},  // 184
    {15, 7, 10, "Green Berries"},  // 185
    {15, 8, 10, "Red Berries"},  // 186
    {15, 9, 10, "Yellow Berries"},  // 187
    {15, 10, 10, "Clover"},  // 188
    {15, 11, 10, "Red Rose"},  // 189
    {15, 12, 10, "Yellow Rose"},  // 190
    {15, 13, 10, "Red Poppy"},  // 191
    {15, 14, 10, "Yellow Poppy"},  // 192
    {16, 0, 10, "Twigs"},  // 193
    {16, 1, 10, "Green Leaves"},  // 194
    {16, 2, 10, "Red Flowers"},  // 195
    {16, 3, 10, "Yellow Flowers"},  // 196
    {16, 4, 10, "Root Tendrils"},  // 197
    {16, 5, 10, "Root Bulb"},  // 198
    {16, 6, 10, "Green Berries"},  // 199
    {16, 7, 10, "Red Berries"},  // 200
    {16, 8, 10, "Yellow Berries"},  // 201
    {16, 9, 10, "Black Rose"},  // 202
    {16, 10, 10, "White Rose"},  // 203
    {16, 11, 10, "Black Poppy"},  // 204
    {16, 12, 10, "White Poppy"},  // 205
    {16, 13, 10, "Ginkgo Leaves"},  // 206
    {16, 14, 10, "Bamboo"},  // 207
    {16, 15, 10, "Palm"},  // 208
    {16, 16, 10, "Aloe"},  // 209
    {16, 17, 10, "Fig"},  // 210
    {16, 18, 10, "Cactus"},  // 211
    {17, 0, 10, "Werewolf's Blood"},  // 212
    {17, 1, 10, "Fairy Dragon's Scales"},  // 213
    {17, 2, 10, "Wraith Essence"},  // 214
    {17, 3, 10, "Ecroplasm"},  // 215
    {17, 4, 10, "Ghoul's Tongue"},  // 216
    {17, 5, 10, "Spider's Venom"},  // 217
    {17, 6, 10, "Troll's Blood"},  // 218
    {17, 7, 10, "Snake Venom"},  // 219
    {17, 8, 10, "Gorgon Snake"},  // 220
    {17, 9, 10, "Lich Dust"},  // 221
    {17, 10, 10, "Giant's Blood"},  // 222
    {17, 11, 10, "Basilisk's Eye"},  // 223
    {17, 12, 10, "Daedra's Heart"},  // 224
    {17, 13, 10, "Saint's Hair"},  // 225
    {17, 14, 10, "Orc's Blood"},  // 226
    {18, 0, 10, "Dragon's Scales"},  // 227
    {18, 1, 10, "Giant Scorpion Stinger"},  // 228
    {18, 2, 10, "Small Scorpion Stinger"},  // 229
    {18, 3, 10, "Mummy Wrappings"},  // 230
    {18, 4, 10, "Gryphon's Feather"},  // 231
    {19, 0, 10, "Wereboar's Tusk"},  // 232
    {19, 1, 10, "Nymph Hair"},  // 233
    {19, 2, 10, "Unicorn Horn"},  // 234
    {20, 0, 400, "Holy Relic"},  // 235
    {20, 1, 10, "Big Tooth"},  // 236
    {20, 2, 10, "Medium Tooth"},  // 237
    {20, 3, 10, "Small Tooth"},  // 238
    {20, 4, 10, "Pure Water"},  // 239
    {20, 5, 10, "Rain Water"},  // 240
    {20, 6, 50, "Elixir Vitae"},  // 241
    {20, 7, 10, "Nectar"},  // 242
    {20, 8, 10, "Ichor"},  // 243
    {21, 0, 10, "Mercury"},  // 244
    {21, 1, 10, "Tin"},  // 245
    {21, 2, 10, "Brass"},  // 246
    {21, 3, 10, "Lodestone"},  // 247
    {21, 4, 10, "Sulphur"},  // 248
    {21, 5, 10, "Lead"},  // 249
    {21, 6, 10, "Iron"},  // 250
    {21, 7, 10, "Copper"},  // 251
    {21, 8, 10, "Silver"},  // 252
    {21, 9, 100, "Gold"},  // 253
    {21, 10, 10, "Platinum"},  // 254
    {22, 0, 10, "Ivory"},  // 255
    {22, 1, 10, "Pearl"},  // 256
    {23, 0, 10, "Small Cart"},  // 257
    {23, 1, 10, "Horse"},  // 258
    {23, 2, 10, "Rowboat"},  // 259
    {23, 3, 10, "Large Boat"},  // 260
    {23, 4, 10, "Small Ship"},  // 261
    {23, 5, 10, "Large Galley"},  // 262
    {24, 0, 10, "Deed to Townhouse"},  // 263
    {24, 1, 10, "Deed to House"},  // 264
    {24, 2, 10, "Deed to Manor"},  // 265
    {25, 0, 10, "Amulet"},  // 266
    {25, 1, 10, "Bracer"},  // 267
    {25, 2, 10, "Ring"},  // 268
    {25, 3, 10, "Bracelet"},  // 269
    {25, 4, 10, "Mark"},  // 270
    {25, 5, 10, "Torc"},  // 271
    {25, 6, 10, "Cloth Amulet"},  // 272
    {25, 7, 10, "Wand"},  // 273
    {26, 0, 10, "Telescope"},  // 274
    {26, 1, 10, "Scales"},  // 275
    {26, 2, 10, "Globe"},  // 276
    {26, 3, 10, "Skeleton"},  // 277
    {26, 4, 10, "Totem"},  // 278
    {26, 5, 10, "Dead Body"},  // 279
    {26, 6, 10, "Mantella"},  // 280
    {26, 7, 10, "Finger"},  // 281
    {27, 0, 10, "Spell Book"},  // 282
    {27, 1, 5000, "Soul Trap"},  // 283
    {27, 2, 0, "Letter of Credit"},  // 284
    {27, 3, 50, "Ruby"},  // 285
    {27, 4, 0, "Random Recipe"},  // 286
    {27, 5, 0, "Dead Body"},  // 287
    {27, 6, 0, "Deed for House"},  // 288
    {27, 7, 0, "Ship Deed"},  // 289
    {27, 8, 0, "Random Map"},  // 290
    {28, 0, 0, "Gold"},  // 291
    {-1, -1, 0, "Unknown"},  // 292
};

// An id does not identify one row: 0x6888 stands for deeds, a letter of credit, recipes, parchment
// and maps, so a front-to-back search for it stops at row 99, "Deed to Townhouse", even for a map.
// Names repeat too ("Short shirt #2"), which leaves the index as the only unique handle. Ids are
// not sorted (0x7F21 at row 26 is followed by 0x7F14), so a binary search would miss rows. They
// need unsigned 16 bits: 0xBE01 in a signed field would turn negative and no longer match. The
// terminator's name is null, unlike those of the other two tables, so test for it before using the
// text.
const PICTURE_TYPE_DEF picture_types[NUM_PICTURE_TYPES + 1] = {
    {0x7F00, "Ruby"},  // 0
    {0x7F01, "Emerald"},  // 1
    {0x7F02, "Sapphire"},  // 2
    {0x7F03, "Diamond"},  // 3
    {0x7F04, "Jade"},  // 4
    {0x7F05, "Turquoise"},  // 5
    {0x7F07, "Malachite"},  // 6
    {0x7F08, "Amber"},  // 7
    {0x7F09, "Twigs"},  // 8
    {0x7F0A, "Green leaves"},  // 9
    {0x7F0B, "Red flowers"},  // 10
    {0x7F0C, "Yellow flowers"},  // 11
    {0x7F0D, "Root tendrils"},  // 12
    {0x7F0E, "Root bulb"},  // 13
    {0x7F0F, "Pine branch"},  // 14
    {0x7F10, "Green berries"},  // 15
    {0x7F11, "Red berries"},  // 16
    {0x7F12, "Yellow berries"},  // 17
    {0x7F13, "Clover"},  // 18
    {0x7F1A, "Red rose"},  // 19
    {0x7F1B, "Yellow rose"},  // 20
    {0x7F1C, "Black rose"},  // 21
    {0x7F1D, "White rose"},  // 22
    {0x7F1E, "Red poppy"},  // 23
    {0x7F1F, "Black poppy"},  // 24
    {0x7F20, "Golden poppy"},  // 25
    {0x7F21, "White poppy"},  // 26
    {0x7F14, "Ginkgo leaves"},  // 27
    {0x7F15, "Bamboo"},  // 28
    {0x7F16, "Palm"},  // 29
    {0x7F17, "Aloe"},  // 30
    {0x7F18, "Fig"},  // 31
    {0x7F19, "Cactus"},  // 32
    {0x6722, "Werewolf's blood"},  // 33
    {0x7F2A, "Wereboar's tusk"},  // 34
    {0x7F25, "Fairy dragon's scales"},  // 35
    {0x7F37, "Nymph hair"},  // 36
    {0x7F2B, "Unicorn horn"},  // 37
    {0x7F2F, "Wraith essence"},  // 38
    {0x7F2C, "Ectoplasm"},  // 39
    {0x7F2D, "Ghoul's tongue"},  // 40
    {0x7F2E, "Spider's venom"},  // 41
    {0x6721, "Troll's blood"},  // 42
    {0x7F34, "Snake venom"},  // 43
    {0x7F36, "Gorgon snake"},  // 44
    {0x7F2F, "Lich dust"},  // 45
    {0x7F30, "Dragon's scales"},  // 46
    {0x7F26, "Giant scorpion stinger"},  // 47
    {0x7F27, "Small scorpion stinger"},  // 48
    {0x7F29, "Mummy wrappings"},  // 49
    {0x6722, "Giant's blood"},  // 50
    {0x7F32, "Basilisk's eye"},  // 51
    {0x7F35, "Gryphon's feather"},  // 52
    {0x7F33, "Daedra's heart"},  // 53
    {0x7F37, "Saint's hair"},  // 54
    {0x7F38, "Holy relic"},  // 55
    {0x7F39, "Big tooth"},  // 56
    {0x7F3A, "Medium tooth"},  // 57
    {0x7F3B, "Small tooth"},  // 58
    {0x6681, "Pure water"},  // 59
    {0x7F34, "Rain water"},  // 60
    {0x6721, "Orc's blood"},  // 61
    {0x7F34, "Elixir vitae"},  // 62
    {0x7F34, "Nectar"},  // 63
    {0x7F34, "Ichor"},  // 64
    {0x7F3D, "Mercury"},  // 65
    {0x7F40, "Tin"},  // 66
    {0x7F42, "Brass"},  // 67
    {0x7F42, "Lodestone"},  // 68
    {0x7F43, "Sulphur"},  // 69
    {0x7F41, "Lead"},  // 70
    {0x7F3F, "Iron"},  // 71
    {0x7F42, "Copper"},  // 72
    {0x7F41, "Silver"},  // 73
    {0x7F3E, "Gold"},  // 74
    {0x7F41, "Platinum"},  // 75
    {0x7F46, "Ivory"},  // 76
    {0x7F06, "Pearl"},  // 77
    {0x7F2F, "Indulcet"},  // 78
    {0x7F2F, "Sursum"},  // 79
    {0x7F28, "Quaesto Vil"},  // 80
    {0x7F2F, "Aegrotat"},  // 81
    {0x6683, "Glass jar"},  // 82
    {0x668B, "Glass bottle"},  // 83
    {0x66AB, "Decanter"},  // 84
    {0x6D00, "Clay jar"},  // 85
    {0x6692, "Small sack"},  // 86
    {0x6691, "Large sack"},  // 87
    {0x66AA, "Quiver"},  // 88
    {0x66AC, "Backpack"},  // 89
    {0x6695, "Small chest"},  // 90
    {0x6A81, "Wine rack"},  // 91
    {0x6698, "Large chest"},  // 92
    {0x6A81, "Small cart"},  // 93
    {0x6480, "Horse"},  // 94
    {0x6A81, "Rowboat"},  // 95
    {0x6A81, "Large boat"},  // 96
    {0x6A81, "Small ship"},  // 97
    {0x6A81, "Large galley"},  // 98
    {0x6888, "Deed to Townhouse"},  // 99
    {0x6888, "Deed to House"},  // 100
    {0x6888, "Deed to Manor"},  // 101
    {0x678B, "Cuirass #1"},  // 102
    {0x7A83, "Cuirass #2"},  // 103
    {0x678D, "Gauntlets #1"},  // 104
    {0x7A88, "Gauntlets #2"},  // 105
    {0x678D, "Greaves #1"},  // 106
    {0x7A8A, "Greaves #2"},  // 107
    {0x678D, "Left pauldron #1"},  // 108
    {0x7A91, "Left pauldron #2"},  // 109
    {0x678D, "Right pauldron #1"},  // 110
    {0x7A96, "Right pauldron #2"},  // 111
    {0x678C, "Helm #1"},  // 112
    {0x7A9B, "Helm #2"},  // 113
    {0x6601, "Boots #1"},  // 114
    {0x7A80, "Boots #2"},  // 115
    {0x678A, "Buckler #1"},  // 116
    {0x7AA1, "Buckler #2"},  // 117
    {0x678A, "Round shield #1"},  // 118
    {0x7AA2, "Round shield #2"},  // 119
    {0x6789, "Kite shield #1"},  // 120
    {0x7AA3, "Kite shield #2"},  // 121
    {0x6789, "Tower shield #1"},  // 122
    {0x7AA4, "Tower shield #2"},  // 123
    {0x6785, "Dagger #1"},  // 124
    {0x7505, "Dagger #2"},  // 125
    {0x678A, "Tanto #1"},  // 126
    {0x7516, "Tanto #2"},  // 127
    {0x6787, "Staff #1"},  // 128
    {0x7515, "Staff #2"},  // 129
    {0x6783, "Shortsword #1"},  // 130
    {0x7513, "Shortsword #2"},  // 131
    {0x6782, "Wakazashi #1"},  // 132
    {0x751A, "Wakazashi #2"},  // 133
    {0x6782, "Broadsword #1"},  // 134
    {0x7502, "Broadsword #2"},  // 135
    {0x6782, "Saber #1"},  // 136
    {0x7511, "Saber #2"},  // 137
    {0x6782, "Longsword #1"},  // 138
    {0x750C, "Longsword #2"},  // 139
    {0x678F, "Katana #1"},  // 140
    {0x7509, "Katana #2"},  // 141
    {0x6782, "Claymore #1"},  // 142
    {0x7504, "Claymore #2"},  // 143
    {0x6782, "Dai-katana #1"},  // 144
    {0x7507, "Dai-katana #2"},  // 145
    {0x6786, "Mace #1"},  // 146
    {0x750E, "Mace #2"},  // 147
    {0x6786, "Flail #1"},  // 148
    {0x7508, "Flail #2"},  // 149
    {0x6B03, "Warhammer #1"},  // 150
    {0x7519, "Warhammer #2"},  // 151
    {0x6784, "Battle axe #1"},  // 152
    {0x7500, "Battle axe #2"},  // 153
    {0x6784, "War axe #1"},  // 154
    {0x7518, "War axe #2"},  // 155
    {0x6788, "Short bow #1"},  // 156
    {0x7510, "Short bow #2"},  // 157
    {0x6788, "Long bow #1"},  // 158
    {0x750B, "Long bow #2"},  // 159
    {0x6790, "Arrow"},  // 160
    {0x6884, "Spellbook"},  // 161
    {0x7F38, "Amulet"},  // 162
    {0x678D, "Bracer"},  // 163
    {0x6C04, "Ring"},  // 164
    {0x6C15, "Bracelet"},  // 165
    {0x6889, "Mark"},  // 166
    {0x69B0, "Torc"},  // 167
    {0x6609, "Cloth Amulet"},  // 168
    {0x6787, "Wand"},  // 169
    {0x7780, "Straps #2"},  // 170
    {0x6600, "Armbands #1"},  // 171
    {0x6600, "Kimono #1"},  // 172
    {0x7785, "Kimono #2"},  // 173
    {0x7786, "Fancy Armbands #2"},  // 174
    {0x7787, "Sash #2"},  // 175
    {0x7789, "Eodoric #2"},  // 176
    {0x778A, "Shoes #2"},  // 177
    {0x778B, "Tall boots #2"},  // 178
    {0x778C, "Boots #2"},  // 179
    {0x778F, "Sandals #2"},  // 180
    {0x7790, "Casual pants #2"},  // 181
    {0x6600, "Breeches #1"},  // 182
    {0x7792, "Breeches #2"},  // 183
    {0x6600, "Short skirt #1"},  // 184
    {0x7794, "Short skirt #2"},  // 185
    {0x7795, "Casual cloak #2"},  // 186
    {0x779E, "Formal cloak #2"},  // 187
    {0x77A1, "Khajiit suit #2"},  // 188
    {0x77A2, "Dwynnen surcoat #2"},  // 189
    {0x77A3, "Short tunic #2"},  // 190
    {0x77A7, "Formal tunic #2"},  // 191
    {0x77A9, "Toga #2"},  // 192
    {0x77AA, "Reversible tunic #2"},  // 193
    {0x77AC, "Loincloth #2"},  // 194
    {0x77AF, "Plain robes #2"},  // 195
    {0x77B1, "Priest robes #2"},  // 196
    {0x77B2, "Short shirt #2"},  // 197
    {0x77B7, "Short shirt #2"},  // 198
    {0x77BF, "Long shirt #2"},  // 199
    {0x77C4, "Long shirt #2"},  // 200
    {0x77CC, "Short shirt #2"},  // 201
    {0x77D0, "Short shirt #2"},  // 202
    {0x77D8, "Long shirt #2"},  // 203
    {0x77DC, "Long shirt #2"},  // 204
    {0x77E4, "Open tunic #2"},  // 205
    {0x77E5, "Wrap #2"},  // 206
    {0x77E6, "Long skirt #2"},  // 207
    {0x77E8, "Anticlere surcoat #2"},  // 208
    {0x77E9, "Challenger straps #2"},  // 209
    {0x77EA, "Short shirt #2"},  // 210
    {0x77EC, "Long shirt #2"},  // 211
    {0x77ED, "Vest #2"},  // 212
    {0x77EE, "Champion straps #2"},  // 213
    {0x7580, "Brassiere #2"},  // 214
    {0x7583, "Formal brassiere #2"},  // 215
    {0x7588, "Peasant blouse #2"},  // 216
    {0x7589, "Eodoric #2"},  // 217
    {0x758A, "Shoes #2"},  // 218
    {0x758B, "Tall boots #2"},  // 219
    {0x758C, "Boots #2"},  // 220
    {0x758F, "Sandals #2"},  // 221
    {0x7590, "Casual pants #2"},  // 222
    {0x7595, "Casual cloak #2"},  // 223
    {0x759E, "Formal cloak #2"},  // 224
    {0x75A1, "Khajiit suit #2"},  // 225
    {0x75A2, "Formal eodoric #2"},  // 226
    {0x75A5, "Evening gown #2"},  // 227
    {0x75A7, "Day gown #2"},  // 228
    {0x75A9, "Casual dress #2"},  // 229
    {0x75AA, "Strapless dress #2"},  // 230
    {0x75AC, "Loincloth #2"},  // 231
    {0x75AF, "Plain robes #2"},  // 232
    {0x75B1, "Priestess robes #2"},  // 233
    {0x75B2, "Short shirt #2"},  // 234
    {0x75B7, "Short shirt #2"},  // 235
    {0x75BF, "Long shirt #2"},  // 236
    {0x75C4, "Long shirt #2"},  // 237
    {0x75CC, "Short shirt #2"},  // 238
    {0x75D0, "Short shirt #2"},  // 239
    {0x75D8, "Long shirt #2"},  // 240
    {0x75DC, "Long shirt #2"},  // 241
    {0x75E4, "Open tunic #2"},  // 242
    {0x75E5, "Wrap #2"},  // 243
    {0x75E6, "Long skirt #2"},  // 244
    {0x75E8, "Tights #2"},  // 245
    {0x75EA, "Short shirt #2"},  // 246
    {0x75EC, "Long shirt #2"},  // 247
    {0x75ED, "Vest #2"},  // 248
    {0x640B, "Large pillow"},  // 249
    {0x640B, "Small pillow"},  // 250
    {0x6905, "Candelabra"},  // 251
    {0x6906, "Torch"},  // 252
    {0x640A, "Lantern"},  // 253
    {0x6980, "Bandage"},  // 254
    {0x6A8F, "Shubbery"},  // 255
    {0x6A92, "Flowers"},  // 256
    {0x6683, "Oil"},  // 257
    {0x6903, "Candle"},  // 258
    {0x6804, "Telescope"},  // 259
    {0x6803, "Scales"},  // 260
    {0x6800, "Globe"},  // 261
    {0x670A, "Skeleton"},  // 262
    {0x7F38, "Prayer beads"},  // 263
    {0x7F38, "Rare symbol"},  // 264
    {0x7F38, "Common symbol"},  // 265
    {0x69AF, "Bell"},  // 266
    {0x69B1, "Holy water"},  // 267
    {0x69B2, "Talisman"},  // 268
    {0x69B2, "Religious item"},  // 269
    {0x6505, "Small statue"},  // 270
    {0x6500, "Large statue"},  // 271
    {0x69B3, "Icon"},  // 272
    {0x69B4, "Scarab"},  // 273
    {0x6904, "Holy candle"},  // 274
    {0x6785, "Holy dagger"},  // 275
    {0x6880, "Holy tome"},  // 276
    {0x69B5, "Altar"},  // 277
    {0x6A02, "Font"},  // 278
    {0x7F03, "Soul Trap"},  // 279
    {0x6888, "Letter of Credit"},  // 280
    {0x6C01, "Gold pieces"},  // 281
    {0x6882, "Book"},  // 282
    {0x6888, "Potion Recipe"},  // 283
    {0x6888, "Parchment"},  // 284
    {0x69B6, "Totem"},  // 285
    {0xBE01, "Dead body"},  // 286
    {0x69B7, "Mantella"},  // 287
    {0x69B8, "Finger"},  // 288
    {0x69B9, "Painting"},  // 289
    {0x6888, "House deed"},  // 290
    {0x6888, "Ship deed"},  // 291
    {0x6888, "Map"},  // 292
    {0xFFFF, nullptr},  // 293
};

// The first two numbers correspond to the halves of a record's enchantment, kind low and param
// high: row 196, {5, 1}, packs to 0x00010005. The terminator's -1, -1 packs to EMPTY_ENCHANTMENT.
// Test both numbers for the end, because rows 325 to 347 also begin with -1; their second numbers,
// 0 to 22, match the subgroups of item group 5. Kinds 0, 1 and 2 repeat the same 60 params and
// prices, so row n agrees with n + 60 and n + 120 (10, 70 and 130 all hold 4700), and a price
// changed in one block must change in all three. Prices reach 800000, beyond 16 bits.
const ENCHANT_TYPE_DEF enchant_types[NUM_ENCHANT_TYPES + 1] = {
    {0, 4, 3300, "Cast Used: Levitate"},  // 0
    {0, 5, 2500, "Cast Used: Light"},  // 1
    {0, 6, 5400, "Cast Used: Invisibility"},  // 2
    {0, 7, 4800, "Cast Used: Wizard's Fire"},  // 3
    {0, 8, 3800, "Cast Used: Shock"},  // 4
    {0, 9, 4800, "Cast Used: Strength Leech"},  // 5
    {0, 10, 16500, "Cast Used: Free Action"},  // 6
    {0, 11, 15600, "Cast Used: Resist Cold"},  // 7
    {0, 12, 15600, "Cast Used: Resist Fire"},  // 8
    {0, 13, 15600, "Cast Used: Resist Shock"},  // 9
    {0, 14, 4700, "Cast Used: Fireball"},  // 10
    {0, 15, 10200, "Cast Used: Cure Poison"},  // 11
    {0, 16, 9900, "Cast Used: Ice Bolt"},  // 12
    {0, 17, 10400, "Cast Used: Shield"},  // 13
    {0, 19, 17400, "Cast Used: Wizard Lock"},  // 14
    {0, 18, 9000, "Cast Used: Open"},  // 15
    {0, 20, 14200, "Cast Used: Ice Storm"},  // 16
    {0, 22, 19800, "Cast Used: Spell Shield"},  // 17
    {0, 23, 15300, "Cast Used: Silence"},  // 18
    {0, 24, 9200, "Cast Used: Troll's Blood"},  // 19
    {0, 25, 8400, "Cast Used: Fire Storm"},  // 20
    {0, 26, 16500, "Cast Used: Resist Poison"},  // 21
    {0, 27, 13000, "Cast Used: Spell Drain"},  // 22
    {0, 28, 22400, "Cast Used: Far Silence"},  // 23
    {0, 29, 10200, "Cast Used: Toxic Cloud"},  // 24
    {0, 30, 19300, "Cast Used: Shalidor's Mirror"},  // 25
    {0, 31, 7600, "Cast Used: Lightning"},  // 26
    {0, 32, 17500, "Cast Used: God's Fire"},  // 27
    {0, 33, 10200, "Cast Used: Wildfire"},  // 28
    {0, 34, 16100, "Cast Used: Wizard Rend"},  // 29
    {0, 35, 21400, "Cast Used: Medusa's Gaze"},  // 30
    {0, 36, 30300, "Cast Used: Force Bolt"},  // 31
    {0, 37, 2400, "Cast Used: Slowfalling"},  // 32
    {0, 39, 12300, "Cast Used: Spell Resistance"},  // 33
    {0, 40, 1300, "Cast Used: Stamina"},  // 34
    {0, 41, 1700, "Cast Used: Water Walking"},  // 35
    {0, 42, 1700, "Cast Used: Water Breathing"},  // 36
    {0, 44, 2100, "Cast Used: Chameleon"},  // 37
    {0, 45, 1500, "Cast Used: Shadow Form"},  // 38
    {0, 46, 17200, "Cast Used: Spell Reflection"},  // 39
    {0, 47, 20000, "Cast Used: Spell Absorb?"},  // 40
    {0, 49, 15900, "Cast Used: Tongues"},  // 41
    {0, 50, 16200, "Cast Used: Paralysis"},  // 42
    {0, 52, 13800, "Cast Used: Vampiric Touch"},  // 43
    {0, 53, 7800, "Cast Used: Hand of Sleep"},  // 44
    {0, 54, 9300, "Cast Used: Magicka Leech"},  // 45
    {0, 55, 42300, "Cast Used: Sphere of Negation"},  // 46
    {0, 56, 18300, "Cast Used: Hand of Decay"},  // 47
    {0, 60, 9300, "Cast Used: Balyna's Antidote"},  // 48
    {0, 64, 3600, "Cast Used: Heal"},  // 49
    {0, 67, 12600, "Cast Used: Energy Leech"},  // 50
    {0, 82, 10200, "Cast Used: Orc Strength"},  // 51
    {0, 83, 12000, "Cast Used: Wisdom"},  // 52
    {0, 84, 12000, "Cast Used: Iron Will"},  // 53
    {0, 85, 12000, "Cast Used: Nimbleness"},  // 54
    {0, 86, 12000, "Cast Used: Feet of Notorgo"},  // 55
    {0, 87, 12000, "Cast Used: Fortitude"},  // 56
    {0, 88, 12000, "Cast Used: Charisma"},  // 57
    {0, 89, 12000, "Cast Used: Jack of Trades"},  // 58
    {0, 94, 4800, "Cast Used: Recall"},  // 59
    {1, 4, 3300, "Cast Held: Levitate"},  // 60
    {1, 5, 2500, "Cast Held: Light"},  // 61
    {1, 6, 5400, "Cast Held: Invisibility"},  // 62
    {1, 7, 4800, "Cast Held: Wizard's Fire"},  // 63
    {1, 8, 3800, "Cast Held: Shock"},  // 64
    {1, 9, 4800, "Cast Held: Strength Leech"},  // 65
    {1, 10, 16500, "Cast Held: Free Action"},  // 66
    {1, 11, 15600, "Cast Held: Resist Cold"},  // 67
    {1, 12, 15600, "Cast Held: Resist Fire"},  // 68
    {1, 13, 15600, "Cast Held: Resist Shock"},  // 69
    {1, 14, 4700, "Cast Held: Fireball"},  // 70
    {1, 15, 10200, "Cast Held: Cure Poison"},  // 71
    {1, 16, 9900, "Cast Held: Ice Bolt"},  // 72
    {1, 17, 10400, "Cast Held: Shield"},  // 73
    {1, 19, 17400, "Cast Held: Wizard Lock"},  // 74
    {1, 18, 9000, "Cast Held: Open"},  // 75
    {1, 20, 14200, "Cast Held: Ice Storm"},  // 76
    {1, 22, 19800, "Cast Held: Spell Shield"},  // 77
    {1, 23, 15300, "Cast Held: Silence"},  // 78
    {1, 24, 9200, "Cast Held: Troll's Blood"},  // 79
    {1, 25, 8400, "Cast Held: Fire Storm"},  // 80
    {1, 26, 16500, "Cast Held: Resist Poison"},  // 81
    {1, 27, 13000, "Cast Held: Spell Drain"},  // 82
    {1, 28, 22400, "Cast Held: Far Silence"},  // 83
    {1, 29, 10200, "Cast Held: Toxic Cloud"},  // 84
    {1, 30, 19300, "Cast Held: Shalidor's Mirror"},  // 85
    {1, 31, 7600, "Cast Held: Lightning"},  // 86
    {1, 32, 17500, "Cast Held: God's Fire"},  // 87
    {1, 33, 10200, "Cast Held: Wildfire"},  // 88
    {1, 34, 16100, "Cast Held: Wizard Rend"},  // 89
    {1, 35, 21400, "Cast Held: Medusa's Gaze"},  // 90
    {1, 36, 30300, "Cast Held: Force Bolt"},  // 91
    {1, 37, 2400, "Cast Held: Slowfalling"},  // 92
    {1, 39, 12300, "Cast Held: Spell Resistance"},  // 93
    {1, 40, 1300, "Cast Held: Stamina"},  // 94
    {1, 41, 1700, "Cast Held: Water Walking"},  // 95
    {1, 42, 1700, "Cast Held: Water Breathing"},  // 96
    {1, 44, 2100, "Cast Held: Chameleon"},  // 97
    {1, 45, 1500, "Cast Held: Shadow Form"},  // 98
    {1, 46, 17200, "Cast Held: Spell Reflection"},  // 99
    {1, 47, 20000, "Cast Used: Spell Absorb?"},  // 100
    {1, 49, 15900, "Cast Held: Tongues"},  // 101
    {1, 50, 16200, "Cast Held: Paralysis"},  // 102
    {1, 52, 13800, "Cast Held: Vampiric Touch"},  // 103
    {1, 53, 7800, "Cast Held: Hand of Sleep"},  // 104
    {1, 54, 9300, "Cast Held: Magicka Leech"},  // 105
    {1, 55, 42300, "Cast Held: Sphere of Negation"},  // 106
    {1, 56, 18300, "Cast Held: Hand of Decay"},  // 107
    {1, 60, 9300, "Cast Held: Balyna's Antidote"},  // 108
    {1, 64, 3600, "Cast Held: Heal"},  // 109
    {1, 67, 12600, "Cast Held: Energy Leech"},  // 110
    {1, 82, 10200, "Cast Held: Orc Strength"},  // 111
    {1, 83, 12000, "Cast Held: Wisdom"},  // 112
    {1, 84, 12000, "Cast Held: Iron Will"},  // 113
    {1, 85, 12000, "Cast Held: Nimbleness"},  // 114
    {1, 86, 12000, "Cast Held: Feet of Notorgo"},  // 115
    {1, 87, 12000, "Cast Held: Fortitude"},  // 116
    {1, 88, 12000, "Cast Held: Charisma"},  // 117
    {1, 89, 12000, "Cast Held: Jack of Trades"},  // 118
    {1, 94, 4800, "Cast Held: Recall"},  // 119
    {2, 4, 3300, "Cast Strikes: Levitate"},  // 120
    {2, 5, 2500, "Cast Strikes: Light"},  // 121
    {2, 6, 5400, "Cast Strikes: Invisibility"},  // 122
    {2, 7, 4800, "Cast Strikes: Wizard's Fire"},  // 123
    {2, 8, 3800, "Cast Strikes: Shock"},  // 124
    {2, 9, 4800, "Cast Strikes: Strength Leech"},  // 125
    {2, 10, 16500, "Cast Strikes: Free Action"},  // 126
    {2, 11, 15600, "Cast Strikes: Resist Cold"},  // 127
    {2, 12, 15600, "Cast Strikes: Resist Fire"},  // 128
    {2, 13, 15600, "Cast Strikes: Resist Shock"},  // 129
    {2, 14, 4700, "Cast Strikes: Fireball"},  // 130
    {2, 15, 10200, "Cast Strikes: Cure Poison"},  // 131
    {2, 16, 9900, "Cast Strikes: Ice Bolt"},  // 132
    {2, 17, 10400, "Cast Strikes: Shield"},  // 133
    {2, 19, 17400, "Cast Strikes: Wizard Lock"},  // 134
    {2, 18, 9000, "Cast Strikes: Open"},  // 135
    {2, 20, 14200, "Cast Strikes: Ice Storm"},  // 136
    {2, 22, 19800, "Cast Strikes: Spell Shield"},  // 137
    {2, 23, 15300, "Cast Strikes: Silence"},  // 138
    {2, 24, 9200, "Cast Strikes: Troll's Blood"},  // 139
    {2, 25, 8400, "Cast Strikes: Fire Storm"},  // 140
    {2, 26, 16500, "Cast Strikes: Resist Poison"},  // 141
    {2, 27, 13000, "Cast Strikes: Spell Drain"},  // 142
    {2, 28, 22400, "Cast Strikes: Far Silence"},  // 143
    {2, 29, 10200, "Cast Strikes: Toxic Cloud"},  // 144
    {2, 30, 19300, "Cast Strikes: Shalidor's Mirror"},  // 145
    {2, 31, 7600, "Cast Strikes: Lightning"},  // 146
    {2, 32, 17500, "Cast Strikes: God's Fire"},  // 147
    {2, 33, 10200, "Cast Strikes: Wildfire"},  // 148
    {2, 34, 16100, "Cast Strikes: Wizard Rend"},  // 149
    {2, 35, 21400, "Cast Strikes: Medusa's Gaze"},  // 150
    {2, 36, 30300, "Cast Strikes: Force Bolt"},  // 151
    {2, 37, 2400, "Cast Strikes: Slowfalling"},  // 152
    {2, 39, 12300, "Cast Strikes: Spell Resistance"},  // 153
    {2, 40, 1300, "Cast Strikes: Stamina"},  // 154
    {2, 41, 1700, "Cast Strikes: Water Walking"},  // 155
    {2, 42, 1700, "Cast Strikes: Water Breathing"},  // 156
    {2, 44, 2100, "Cast Strikes: Chameleon"},  // 157
    {2, 45, 1500, "Cast Strikes: Shadow Form"},  // 158
    {2, 46, 17200, "Cast Strikes: Spell Reflection"},  // 159
    {2, 47, 20000, "Cast Used: Spell Absorb?"},  // 160
    {2, 49, 15900, "Cast Strikes: Tongues"},  // 161
    {2, 50, 16200, "Cast Strikes: Paralysis"},  // 162
    {2, 52, 13800, "Cast Strikes: Vampiric Touch"},  // 163
    {2, 53, 7800, "Cast Strikes: Hand of Sleep"},  // 164
    {2, 54, 9300, "Cast Strikes: Magicka Leech"},  // 165
    {2, 55, 42300, "Cast Strikes: Sphere of Negation"},  // 166
    {2, 56, 18300, "Cast Strikes: Hand of Decay"},  // 167
    {2, 60, 9300, "Cast Strikes: Balyna's Antidote"},  // 168
    {2, 64, 3600, "Cast Strikes: Heal"},  // 169
    {2, 67, 12600, "Cast Strikes: Energy Leech"},  // 170
    {2, 82, 10200, "Cast Strikes: Orc Strength"},  // 171
    {2, 83, 12000, "Cast Strikes: Wisdom"},  // 172
    {2, 84, 12000, "Cast Strikes: Iron Will"},  // 173
    {2, 85, 12000, "Cast Strikes: Nimbleness"},  // 174
    {2, 86, 12000, "Cast Strikes: Feet of Notorgo"},  // 175
    {2, 87, 12000, "Cast Strikes: Fortitude"},  // 176
    {2, 88, 12000, "Cast Strikes: Charisma"},  // 177
    {2, 89, 12000, "Cast Strikes: Jack of Trades"},  // 178
    {2, 94, 4800, "Cast Strikes: Recall"},  // 179
    {3, 0, 5000, "Extra Spell Points - Winter"},  // 180
    {3, 1, 5000, "Extra Spell Points - Spring"},  // 181
    {3, 2, 5000, "Extra Spell Points - Summer"},  // 182
    {3, 3, 5000, "Extra Spell Points - Fall"},  // 183
    {3, 4, 2000, "Extra Spell Points - New Moon"},  // 184
    {3, 5, 2000, "Extra Spell Points - Half Moon"},  // 185
    {3, 6, 2000, "Extra Spell Points - Full Moon"},  // 186
    {3, 7, 7000, "Extra Spell Points - Near Undead"},  // 187
    {3, 8, 9000, "Extra Spell Points - Near Daedra"},  // 188
    {3, 9, 9000, "Extra Spell Points - Near Humans"},  // 189
    {3, 10, 10000, "Extra Spell Points - Near Animals"},  // 190
    {4, 0, 8000, "Potent vs Undead"},  // 191
    {4, 1, 9000, "Potent vs Daedra"},  // 192
    {4, 2, 10000, "Potent vs Humanoids"},  // 193
    {4, 3, 12000, "Potent vs Animals"},  // 194
    {5, 0, 40000, "Regen Health - All the Time"},  // 195
    {5, 1, 30000, "Regen Health - Sunlight"},  // 196
    {5, 2, 30000, "Regen Health - Darkness"},  // 197
    {6, 0, 20000, "Vampiric - At Range"},  // 198
    {6, 1, 10000, "Vampiric - When Strikes"},  // 199
    {7, 0, 4000, "Increased Weight +25%"},  // 200
    {7, 1, 6000, "Increased Weight +50%"},  // 201
    {8, -1, 9000, "Repair Objects"},  // 202
    {9, -1, 15000, "Absorbs Spells"},  // 203
    {10, 0, 9000, "Enhances Skill - Medical"},  // 204
    {10, 1, 9000, "Enhances Skill - Etiquette"},  // 205
    {10, 2, 9000, "Enhances Skill - Streetwise"},  // 206
    {10, 3, 9000, "Enhances Skill - Jumping"},  // 207
    {10, 4, 9000, "Enhances Skill - Orcish"},  // 208
    {10, 5, 9000, "Enhances Skill - Harpy"},  // 209
    {10, 6, 9000, "Enhances Skill - Giantish"},  // 210
    {10, 7, 9000, "Enhances Skill - Dragonish"},  // 211
    {10, 8, 9000, "Enhances Skill - Nymph"},  // 212
    {10, 9, 9000, "Enhances Skill - Daedric"},  // 213
    {10, 10, 9000, "Enhances Skill - Spriggan"},  // 214
    {10, 11, 9000, "Enhances Skill - Centaur"},  // 215
    {10, 12, 9000, "Enhances Skill - Impish"},  // 216
    {10, 13, 9000, "Enhances Skill - Lockpicking"},  // 217
    {10, 14, 9000, "Enhances Skill - Mercantile"},  // 218
    {10, 15, 9000, "Enhances Skill - PickPocket"},  // 219
    {10, 16, 9000, "Enhances Skill - Stealth"},  // 220
    {10, 17, 9000, "Enhances Skill - Swimming"},  // 221
    {10, 18, 9000, "Enhances Skill - Climbing"},  // 222
    {10, 19, 9000, "Enhances Skill - Backstabbing"},  // 223
    {10, 20, 9000, "Enhances Skill - Dodging"},  // 224
    {10, 21, 9000, "Enhances Skill - Running"},  // 225
    {10, 22, 9000, "Enhances Skill - Destruction"},  // 226
    {10, 23, 9000, "Enhances Skill - Restoration"},  // 227
    {10, 24, 9000, "Enhances Skill - Illusion"},  // 228
    {10, 25, 9000, "Enhances Skill - Alteration"},  // 229
    {10, 26, 9000, "Enhances Skill - Thaumaturgy"},  // 230
    {10, 27, 9000, "Enhances Skill - Mysticism"},  // 231
    {10, 28, 9000, "Enhances Skill - Short Blade"},  // 232
    {10, 29, 9000, "Enhances Skill - Long Blade"},  // 233
    {10, 30, 9000, "Enhances Skill - Hand-to-Hand"},  // 234
    {10, 31, 9000, "Enhances Skill - Axe"},  // 235
    {10, 32, 9000, "Enhances Skill - Blunt Weapon"},  // 236
    {10, 33, 9000, "Enhances Skill - Archery"},  // 237
    {10, 34, 9000, "Enhances Skill - Critical Strike"},  // 238
    {11, -1, 1000, "Feather Weight"},  // 239
    {12, -1, 7000, "Strengthens Armor"},  // 240
    {13, 0, 5000, "Improves Hearing"},  // 241
    {13, 1, 6000, "Improves Athleticism"},  // 242
    {13, 2, 6000, "Improves Adrenaline Rush"},  // 243
    {14, 0, 10000, "Good Rep w/ Commoners"},  // 244
    {14, 1, 10000, "Good Rep w/ Merchants"},  // 245
    {14, 2, 10000, "Good Rep w/ Scholars"},  // 246
    {14, 3, 10000, "Good Rep w/ Nobility"},  // 247
    {14, 4, 10000, "Good Rep w/ Underworld"},  // 248
    {14, 5, 50000, "Good Rep w/ All"},  // 249
    {15, 33, 250000, "Soul Bound: Ancient Lich"},  // 250
    {15, 30, 100000, "Soul Bound: Ancient Vampire"},  // 251
    {15, 8, 8000, "Soul Bound: Centaur"},  // 252
    {15, 31, 800000, "Soul Bound: Daedra Lord"},  // 253
    {15, 29, 155000, "Soul Bound: Daedra Seducer"},  // 254
    {15, 27, 105000, "Soul Bound: Daedroth"},  // 255
    {15, 40, 505000, "Soul Bound: Dragonling"},  // 256
    {15, 39, 15000, "Soul Bound: Dreugh"},  // 257
    {15, 36, 35000, "Soul Bound: Earth Atronach"},  // 258
    {15, 35, 35000, "Soul Bound: Fire Atronach"},  // 259
    {15, 26, 55000, "Soul Bound: Fire Daedra"},  // 260
    {15, 37, 35000, "Soul Bound: Flesh Atronach"},  // 261
    {15, 25, 55000, "Soul Bound: Frost Daedra"},  // 262
    {15, 22, 8000, "Soul Bound: Gargoyle"},  // 263
    {15, 16, 6000, "Soul Bound: Giant"},  // 264
    {15, 3, 5000, "Soul Bound: Giant Bat"},  // 265
    {15, 0, 5000, "Soul Bound: Giant Rat"},  // 266
    {15, 20, 5000, "Soul Bound: Giant Scorpion"},  // 267
    {15, 6, 5000, "Soul Bound: Giant Spider"},  // 268
    {15, 18, 35000, "Soul Bound: Ghost"},  // 269
    {15, 4, 5000, "Soul Bound: Grizzley Bear"},  // 270
    {15, 13, 8000, "Soul Bound: Harpy"},  // 271
    {15, 38, 35000, "Soul Bound: Ice Atronach"},  // 272
    {15, 1, 6000, "Soul Bound: Imp"},  // 273
    {15, 34, 15000, "Soul Bound: Lamia"},  // 274
    {15, 32, 105000, "Soul Bound: Lich"},  // 275
    {15, 19, 15000, "Soul Bound: Mummy"},  // 276
    {15, 10, 15000, "Soul Bound: Nymph"},  // 277
    {15, 7, 6000, "Soul Bound: Orc"},  // 278
    {15, 12, 6000, "Soul Bound: Orc Sergeant"},  // 279
    {15, 21, 8000, "Soul Bound: Orc Shaman"},  // 280
    {15, 24, 6000, "Soul Bound: Orc Warlord"},  // 281
    {15, 15, 5000, "Soul Bound: Skeletal Warrior"},  // 282
    {15, 11, 5000, "Soul Bound: Slaughterfish"},  // 283
    {15, 2, 6000, "Soul Bound: Spriggan"},  // 284
    {15, 5, 5000, "Soul Bound: Tiger"},  // 285
    {15, 14, 6000, "Soul Bound: Wereboar"},  // 286
    {15, 9, 6000, "Soul Bound: Werewolf"},  // 287
    {15, 23, 35000, "Soul Bound: Wraith"},  // 288
    {15, 28, 75000, "Soul Bound: Vampire"},  // 289
    {15, 11, 5000, "Soul Bound: Zombie"},  // 290
    {16, 0, 0, "Item Deterioates - All the Time"},  // 291
    {16, 1, 0, "Item Deterioates - In Sunlight"},  // 292
    {16, 2, 0, "Item Deterioates - Holy Places"},  // 293
    {17, 1, 0, "User Takes Dmg - in Sunlight"},  // 294
    {17, 1, 0, "User Takes Dmg - Holy Places"},  // 295
    {20, 0, 0, "Low Damage vs Undead"},  // 296
    {20, 1, 0, "Low Damage vs Deadra"},  // 297
    {20, 2, 0, "Low Damage vs Humans"},  // 298
    {20, 3, 0, "Low Damage vs Animals"},  // 299
    {21, 0, 0, "Health Leech - When Used"},  // 300
    {21, 1, 0, "Health Leech - Unless Used Daily"},  // 301
    {21, 2, 0, "Health Leech - Unless Used Weekly"},  // 302
    {22, 0, 0, "Bad Reactions - Humans"},  // 303
    {22, 1, 0, "Bad Reactions - Animals"},  // 304
    {22, 2, 0, "Bad Reactions - Daedra"},  // 305
    {23, -1, 0, "Extra Weight "},  // 306
    {24, -1, 0, "Weakens Armor"},  // 307
    {25, 0, 0, "Bad Rep - Commoners"},  // 308
    {25, 1, 0, "Bad Rep - Merchants"},  // 309
    {25, 2, 0, "Bad Rep - Scholars"},  // 310
    {25, 3, 0, "Bad Rep - Nobility"},  // 311
    {25, 4, 0, "Bad Rep - Underworld"},  // 312
    {25, 5, 0, "Bad Rep - All"},  // 313
    {26, 0, 100000, "Increase Persaonalilty?"},  // 314
    {26, 1, 100000, "Save vs Magic or Die"},  // 315
    {26, 2, 100000, "Drain Spell Points/Strength"},  // 316
    {26, 3, 100000, "Change into Lycanthrope"},  // 317
    {26, 4, 100000, "Summon Daedroth"},  // 318
    {26, 5, 100000, "Masque of Clavicus"},  // 319
    {26, 6, 100000, "Receive 30 Bonus Points"},  // 320
    {26, 7, 100000, "Attacker Receives Own Damage ??"},  // 321
    {26, 8, 100000, "Clone Target"},  // 322
    {26, 9, 100000, "Reusable Soul Gem ???"},  // 323
    {26, 21, 100000, "Open any lock ???"},  // 324
    {-1, 0, 10000, "Masque of Clavicus"},  // 325
    {-1, 1, 10000, "Mehrune's Razor"},  // 326
    {-1, 2, 10000, "Mace of Molag Bol ???"},  // 327
    {-1, 3, 10000, "Hircine Ring ???"},  // 328
    {-1, 4, 10000, "Sanguine Rose ???"},  // 329
    {-1, 5, 10000, "Ogmha Infinitum"},  // 330
    {-1, 6, 10000, "Wabbajack ???"},  // 331
    {-1, 7, 10000, "Ring of Namira"},  // 332
    {-1, 8, 10000, "Skull of Corruption ???"},  // 333
    {-1, 9, 10000, "Azura's Star"},  // 334
    {-1, 10, 10000, "Volendrung"},  // 335
    {-1, 11, 10000, "Warlocks Ring ???"},  // 336
    {-1, 12, 10000, "Auriel's Bow ???"},  // 337
    {-1, 13, 10000, "Necromancer's Amulet"},  // 338
    {-1, 14, 10000, "Chrysamere"},  // 339
    {-1, 15, 10000, "Lords Mail ???"},  // 340
    {-1, 16, 10000, "Staff of Magnus"},  // 341
    {-1, 17, 10000, "Ring of Khajiit ???"},  // 342
    {-1, 18, 10000, "Ebony Mail"},  // 343
    {-1, 19, 10000, "Auriels Shield ???"},  // 344
    {-1, 20, 10000, "Spell Breaker"},  // 345
    {-1, 21, 10000, "Skeleton's Key"},  // 346
    {-1, 22, 10000, "Ebony Blade"},  // 347
    {-1, -1, -1, "<none>"},  // 348
};
