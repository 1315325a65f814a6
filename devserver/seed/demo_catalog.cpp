/*
 * Holds the demo catalogue as data: series, patterns and application spaces, each built once on
 * first use and then handed out by reference. The pattern list starts from one helper per product
 * line, which fills in what the line has in common; build then goes over the finished list and
 * changes single patterns by code, giving them originals or marking them incomplete. Pictures are
 * described by a TextureSpec alone, so two patterns with equal specs share a picture. Spaces refer
 * to patterns by code, which ties the two lists together.
 */
#include "seed/demo_catalog.h"

namespace talvero::seed {
namespace {

// Patterns of a series point to these constants, so they must live as long as the pattern list.
// demo_series hands out copies; compare series by key, not by address.
const Series kFloor{"matched-floor", "对纹地板系列", "Matched-Grain Floor Series"};
const Series kHome{"matched-home", "对纹家居系列", "Matched-Grain Home Series"};
const Series kSolid{"solid", "纯色", "Solid colour"};
const Series kStone{"stone", "岩境石纹系列", "Stonescape Series"};
const Series kMetal{"metal", "金属拉丝系列", "Brushed Metal Series"};
const Series kUrban{"urban", "城市肌理系列", "Urban Texture Series"};

// Catalogue words.
constexpr Word kFlooring{"flooring", "地板产品"}, kSurface{"surface", "饰面面材"},
    kPanel{"panel", "板材"}, kWorktop{"worktop", "台面"}, kEdge{"edge-banding", "封边"};
// The key goes into the record as the machine value and the Chinese word as its label. A pattern
// holds its own copy of the word, so build can change one pattern without touching the others.
constexpr Word kWhite{"white", "白色"}, kWarmWhite{"warm-white", "暖白"}, kCream{"cream", "奶油"},
    kBeige{"beige", "米色"}, kSand{"sand", "沙色"}, kNaturalWood{"natural-wood", "原木色"},
    kLightGrey{"light-grey", "浅灰"}, kGrey{"grey", "灰色"}, kDarkGrey{"dark-grey", "深灰"},
    kTaupe{"taupe", "灰褐"}, kBrown{"brown", "棕色"}, kWalnut{"walnut", "胡桃"},
    kBlack{"black", "黑色"}, kBlue{"blue", "蓝色"}, kPink{"pink", "粉色"}, kGold{"gold", "金色"},
    kSilver{"silver", "银色"};
constexpr Word kStraight{"straight", "直纹"}, kSynced{"synchronised-grain", "同步对纹"},
    kFineGrain{"fine-grain", "细腻木纹"}, kVein{"stone-vein", "石纹脉络"},
    kPore{"travertine-pore", "洞石孔感"}, kSandy{"fine-sandstone", "细沙肌理"},
    kSmooth{"smooth-solid", "纯色平纹"};
// Shades have no key: the Chinese word itself is what the record stores.
constexpr std::string_view kLight = "浅色", kMedium = "中间色", kDark = "深色";

// Base materials without a gauge, for the materials list; the steel lists use the words with a
// thickness below.
constexpr std::string_view kGalvanised = "镀锌钢板", kAluZinc = "镀铝锌钢板",
                           kColdRolled = "冷轧钢板", kStainless = "不锈钢基板",
                           kPetFilm = "PET 饰面膜", kPvcFilm = "PVC 饰面膜";
constexpr std::string_view kGalv05 = "0.5mm 镀锌钢板", kGalv06 = "0.6mm 镀锌钢板",
                           kAz05 = "0.5mm 镀铝锌钢板", kAz06 = "0.6mm 镀铝锌钢板",
                           kSus04 = "0.4mm 不锈钢板";
// Names of the facts still to be checked, used in needs_review. They reach the record word for
// word.
constexpr std::string_view kSpecs = "材质与样品规格", kPublished = "正式云端上架状态",
                           kSteel = "钢板选项", kSizes = "板幅规格";

// Wood is fixed at angle 90; seed, colours and frequency tell one grain from another. Any
// difference in them gives a separate picture.
TextureSpec wood(uint32_t seed, Rgb base, Rgb accent, float freq) {
  return {Family::kWood, seed, base, accent, freq, 90};
}
// Serves stone, travertine, sandstone and concrete through the family argument. The angle of 15
// applies unless a pattern passes its own, as the travertines and sandstones do with 0.
TextureSpec stone(Family f, uint32_t seed, Rgb base, Rgb accent, float freq, float angle = 15) {
  return {f, seed, base, accent, freq, angle};
}
// Seed, frequency and angle are fixed and both colours are the same, so equal colours give equal
// specs and therefore one shared picture.
TextureSpec solid(Rgb c) {
  return {Family::kSolid, 7, c, c, 1, 0};
}
// Brushed metal varies by seed and colours alone; frequency 1 and angle 90 are fixed.
TextureSpec metal(uint32_t seed, Rgb base, Rgb accent) {
  return {Family::kMetal, seed, base, accent, 1, 90};
}

// Pairs of base and accent colour, with channels from 0 to 1; the B colour is the darker one. The
// floor and home lines draw on the same pairs, so changing one recolours patterns in both.
constexpr Rgb kSmokedA{0.42f, 0.34f, 0.27f}, kSmokedB{0.22f, 0.17f, 0.13f};
constexpr Rgb kTaupeA{0.55f, 0.5f, 0.45f}, kTaupeB{0.36f, 0.32f, 0.28f};
constexpr Rgb kOakA{0.86f, 0.8f, 0.7f}, kOakB{0.68f, 0.6f, 0.48f};
constexpr Rgb kLightOakA{0.84f, 0.7f, 0.5f}, kLightOakB{0.64f, 0.48f, 0.3f};
constexpr Rgb kWalnutA{0.38f, 0.25f, 0.16f}, kWalnutB{0.2f, 0.12f, 0.07f};
constexpr Rgb kBlackWalnutA{0.24f, 0.17f, 0.13f}, kBlackWalnutB{0.1f, 0.07f, 0.05f};

// Fills a PatternSpec by position, so the values must follow the order of its fields; a field
// added in the middle means changing all five helpers. Every floor pattern gets the same category,
// synchronised grain, materials and thicknesses of 0.5 and 0.6, and starts with no originals and
// an empty match status.
PatternSpec floor_wood(std::string_view code, std::string_view stem, std::string_view zh,
                       std::string_view en, Word color, std::string_view shade,
                       std::string_view finish, TextureSpec tex) {
  return PatternSpec{code,
                     stem,
                     zh,
                     en,
                     &kFloor,
                     kFlooring,
                     color,
                     shade,
                     kSynced,
                     finish,
                     {std::string_view(kColdRolled), kPetFilm},
                     {"地板铺装"},
                     {0.5, 0.6},
                     {kGalv05, kGalv06},
                     true,
                     {kAz05, kAz06},
                     tex,
                     0,
                     false,
                     true,
                     true,
                     "",
                     "",
                     {kSpecs},
                     false,
                     false,
                     true};
}

// Unlike the floor line, the texture word is an argument, because home patterns differ in it. The
// category is fixed to kSurface, so the one edge-banding product is corrected after it has been
// added.
PatternSpec home_wood(std::string_view code, std::string_view stem, std::string_view zh,
                      std::string_view en, Word color, std::string_view shade, Word texture,
                      std::string_view finish, TextureSpec tex) {
  return PatternSpec{code,
                     stem,
                     zh,
                     en,
                     &kHome,
                     kSurface,
                     color,
                     shade,
                     texture,
                     finish,
                     {std::string_view(kGalvanised), kPetFilm},
                     {"柜体", "护墙", "门面"},
                     {0.5},
                     {kGalv05, ""},
                     true,
                     {kAz05},
                     tex,
                     0,
                     false,
                     true,
                     true,
                     "",
                     "",
                     {kSpecs, kPublished},
                     false,
                     true,
                     true};
}

// Shared by the stone and urban lines, hence the series and category arguments. The series pointer
// is kept in the pattern, so it must be one of the constants above and not a temporary.
PatternSpec stone_pattern(std::string_view code, std::string_view stem, std::string_view zh,
                          std::string_view en, const Series* series, Word category, Word color,
                          std::string_view shade, Word texture, std::string_view finish,
                          TextureSpec tex) {
  return PatternSpec{code,
                     stem,
                     zh,
                     en,
                     series,
                     category,
                     color,
                     shade,
                     texture,
                     finish,
                     {std::string_view(kAluZinc), kPvcFilm},
                     {"护墙", "展示面"},
                     {0.6},
                     {kAz06, kGalv06},
                     true,
                     {kAz06},
                     tex,
                     0,
                     false,
                     true,
                     true,
                     "",
                     "",
                     {kSpecs},
                     false,
                     false,
                     true};
}

// Takes a plain colour instead of a TextureSpec and passes it through solid(), which is what makes
// finishes of one colour share a picture.
PatternSpec solid_pattern(std::string_view code, std::string_view stem, std::string_view zh,
                          std::string_view en, Word color, std::string_view shade,
                          std::string_view finish, Rgb c) {
  return PatternSpec{code,
                     stem,
                     zh,
                     en,
                     &kSolid,
                     kPanel,
                     color,
                     shade,
                     kSmooth,
                     finish,
                     {std::string_view(kGalvanised)},
                     {"柜体", "门面"},
                     {0.5},
                     {kGalv05, ""},
                     false,
                     {},
                     solid(c),
                     0,
                     false,
                     true,
                     true,
                     "",
                     "",
                     {kPublished},
                     false,
                     true,
                     false};
}

// Shade and texture are fixed to medium and straight for all metals; gold and silver differ by
// colour word, finish and TextureSpec.
PatternSpec metal_pattern(std::string_view code, std::string_view stem, std::string_view zh,
                          std::string_view en, Word color, std::string_view finish,
                          TextureSpec tex) {
  return PatternSpec{code,
                     stem,
                     zh,
                     en,
                     &kMetal,
                     kSurface,
                     color,
                     kMedium,
                     kStraight,
                     finish,
                     {std::string_view(kStainless)},
                     {"展示面", "门面"},
                     {0.4},
                     {kSus04},
                     true,
                     {kSus04},
                     tex,
                     0,
                     false,
                     true,
                     true,
                     "",
                     "",
                     {kSteel},
                     false,
                     false,
                     true};
}

// Adds the 44 patterns line by line, then applies the exceptions by code. The exceptions must stay
// after the last push_back, since they look patterns up in the finished list. The order here is
// the order in which the seeder inserts them.
std::vector<PatternSpec> build() {
  std::vector<PatternSpec> p;
  // Matched-grain floor line.
  p.push_back(floor_wood("TV-MF-101", "smoked-wood", "烟熏木纹", "Smoked Wood", kBrown, kDark,
                         "同步压纹", wood(101, kSmokedA, kSmokedB, 9)));
  // Seeds follow the number in the code, except where a picture is meant to be shared. A new
  // pattern needs its own seed or it may repeat an existing grain.
  p.push_back(floor_wood("TV-MF-102", "grey-brown-wood", "灰褐木纹", "Grey-Brown Wood", kTaupe,
                         kMedium, "同步压纹", wood(102, kTaupeA, kTaupeB, 11)));
  p.push_back(floor_wood("TV-MF-103", "straight-grain-white-oak", "直纹白橡",
                         "Straight-Grain White Oak", kNaturalWood, kLight, "哑光",
                         wood(103, kOakA, kOakB, 16)));
  p.push_back(floor_wood("TV-MF-104", "light-oak", "浅橡木纹", "Light Oak", kNaturalWood, kLight,
                         "柔光", wood(104, kLightOakA, kLightOakB, 10)));
  p.push_back(floor_wood("TV-MF-105", "dark-walnut", "深胡桃木纹", "Dark Walnut", kWalnut, kDark,
                         "同步压纹", wood(105, kWalnutA, kWalnutB, 8)));
  p.push_back(floor_wood("TV-MF-106", "black-walnut", "黑胡桃木纹", "Black Walnut", kWalnut, kDark,
                         "哑光", wood(106, kBlackWalnutA, kBlackWalnutB, 7)));
  // Same name and colours as TV-MF-104 but seed 107 and frequency 13 instead of 10, so this finish
  // has a picture of its own. The stem differs as well.
  p.push_back(floor_wood("TV-MF-107", "light-oak-gloss", "浅橡木纹", "Light Oak", kNaturalWood,
                         kLight, "亮光", wood(107, kLightOakA, kLightOakB, 13)));
  // Relates to TV-MF-103 in the same way: the white oak colours with another seed and a frequency
  // of 18 instead of 16.
  p.push_back(floor_wood("TV-MF-108", "straight-grain-white-oak-soft", "直纹白橡",
                         "Straight-Grain White Oak", kNaturalWood, kLight, "肤感",
                         wood(108, kOakA, kOakB, 18)));
  // Matched-grain home line.
  // One picture under two series: the floor line's smoked wood, offered for furniture.
  p.push_back(home_wood("TV-MH-201", "smoked-wood", "烟熏木纹", "Smoked Wood", kBrown, kDark,
                        kSynced, "同步压纹", wood(101, kSmokedA, kSmokedB, 9)));
  // From here on the home line keeps the floor line's colours but takes its own seeds. This one
  // has frequency 14 where TV-MF-102 has 11. The repeated stem is no clash, because the slug also
  // carries the code.
  p.push_back(home_wood("TV-MH-202", "grey-brown-wood", "灰褐木纹", "Grey-Brown Wood", kTaupe,
                        kMedium, kFineGrain, "哑光", wood(202, kTaupeA, kTaupeB, 14)));
  p.push_back(home_wood("TV-MH-203", "straight-grain-white-oak", "直纹白橡",
                        "Straight-Grain White Oak", kNaturalWood, kLight, kStraight, "柔光",
                        wood(203, kOakA, kOakB, 20)));
  p.push_back(home_wood("TV-MH-204", "light-oak", "浅橡木纹", "Light Oak", kNaturalWood, kLight,
                        kFineGrain, "肤感", wood(204, kLightOakA, kLightOakB, 12)));
  p.push_back(home_wood("TV-MH-205", "dark-walnut", "深胡桃木纹", "Dark Walnut", kWalnut, kDark,
                        kSynced, "同步压纹", wood(205, kWalnutA, kWalnutB, 9)));
  p.push_back(home_wood("TV-MH-206", "black-walnut", "黑胡桃木纹", "Black Walnut", kWalnut, kDark,
                        kFineGrain, "哑光", wood(206, kBlackWalnutA, kBlackWalnutB, 8)));
  // The smoked wood colours again, at frequency 15 instead of 9 and with seed 207, so it does not
  // share the picture of TV-MH-201.
  p.push_back(home_wood("TV-MH-207", "smoked-wood-edge", "烟熏木纹", "Smoked Wood", kBrown, kDark,
                        kStraight, "哑光", wood(207, kSmokedA, kSmokedB, 15)));
  // Must directly follow its push_back, as back() is whatever pattern was added last.
  p.back().category = kEdge;
  p.push_back(home_wood("TV-MH-208", "grey-brown-wood-gloss", "灰褐木纹", "Grey-Brown Wood", kTaupe,
                        kMedium, kSynced, "亮光", wood(208, kTaupeA, kTaupeB, 10)));
  // Stonescape.
  constexpr Rgb kWarmGrey{0.7f, 0.67f, 0.63f}, kVeinGrey{0.42f, 0.4f, 0.38f};
  // These pairs serve the stone and urban patterns alike, again as base and accent.
  constexpr Rgb kSlate{0.36f, 0.37f, 0.38f}, kSlateVein{0.22f, 0.23f, 0.24f};
  constexpr Rgb kTravertine{0.86f, 0.8f, 0.7f}, kTravertinePore{0.62f, 0.55f, 0.45f};
  constexpr Rgb kSandstone{0.8f, 0.7f, 0.55f}, kSandstoneDark{0.62f, 0.52f, 0.4f};
  constexpr Rgb kConcrete{0.68f, 0.68f, 0.66f}, kConcreteDark{0.54f, 0.54f, 0.52f};
  p.push_back(stone_pattern("TV-ST-301", "warm-grey-stone", "暖灰石纹", "Warm Grey Stone", &kStone,
                            kSurface, kGrey, kMedium, kVein, "哑光",
                            stone(Family::kStone, 301, kWarmGrey, kVeinGrey, 2.5f)));
  p.push_back(stone_pattern("TV-ST-302", "slate-texture", "岩板石纹", "Slate Texture", &kStone,
                            kSurface, kDarkGrey, kDark, kVein, "柔光",
                            stone(Family::kStone, 302, kSlate, kSlateVein, 4)));
  // The travertines pass angle 0 explicitly; leaving it out would turn them to the default of 15.
  p.push_back(stone_pattern("TV-ST-303", "beige-travertine", "米白洞石", "Beige Travertine",
                            &kStone, kSurface, kBeige, kLight, kPore, "哑光",
                            stone(Family::kTravertine, 303, kTravertine, kTravertinePore, 9, 0)));
  p.push_back(stone_pattern("TV-ST-304", "fine-sandstone", "细沙纹石", "Fine Sandstone", &kStone,
                            kSurface, kSand, kLight, kSandy, "肤感",
                            stone(Family::kSandstone, 304, kSandstone, kSandstoneDark, 6, 0)));
  // The worktop repeats the colours of TV-ST-301 with seed 305 and frequency 1.8 instead of 2.5,
  // which makes it a different picture. It is also the pattern that gets the TIFF original below.
  p.push_back(stone_pattern("TV-ST-305", "warm-grey-stone-worktop", "暖灰石纹", "Warm Grey Stone",
                            &kStone, kWorktop, kGrey, kMedium, kVein, "亮光",
                            stone(Family::kStone, 305, kWarmGrey, kVeinGrey, 1.8f)));
  p.push_back(stone_pattern("TV-ST-306", "beige-travertine-worktop", "米白洞石", "Beige Travertine",
                            &kStone, kWorktop, kBeige, kLight, kPore, "柔光",
                            stone(Family::kTravertine, 306, kTravertine, kTravertinePore, 7, 0)));
  // Brushed metal; the mirror finish shares the brushed one's picture.
  constexpr Rgb kChampagne{0.82f, 0.7f, 0.48f}, kChampagneDark{0.62f, 0.5f, 0.32f};
  constexpr Rgb kSilverC{0.76f, 0.77f, 0.79f}, kSilverDark{0.56f, 0.57f, 0.6f};
  p.push_back(metal_pattern("TV-ML-401", "champagne-gold-brushed", "香槟金拉丝",
                            "Champagne Gold Brushed", kGold, "拉丝",
                            metal(401, kChampagne, kChampagneDark)));
  p.push_back(metal_pattern("TV-ML-402", "matte-silver-brushed", "哑光银拉丝",
                            "Matte Silver Brushed", kSilver, "拉丝",
                            metal(402, kSilverC, kSilverDark)));
  p.push_back(metal_pattern("TV-ML-403", "champagne-gold-mirror", "香槟金拉丝",
                            "Champagne Gold Brushed", kGold, "镜面",
                            metal(401, kChampagne, kChampagneDark)));
  // Has its own seed, so its picture differs from TV-ML-402 despite the same colours and names.
  // The pass below hides that picture by marking the pattern as missing its image.
  p.push_back(metal_pattern("TV-ML-404", "matte-silver", "哑光银拉丝", "Matte Silver Brushed",
                            kSilver, "哑光", metal(404, kSilverC, kSilverDark)));
  // Urban texture: the concrete finishes share one picture, the sandstone is the stone line's.
  p.push_back(stone_pattern("TV-UB-501", "light-grey-concrete", "浅灰水泥", "Light Grey Concrete",
                            &kUrban, kPanel, kLightGrey, kLight, kSandy, "哑光",
                            stone(Family::kConcrete, 501, kConcrete, kConcreteDark, 1)));
  p.push_back(stone_pattern("TV-UB-502", "light-grey-concrete-soft", "浅灰水泥",
                            "Light Grey Concrete", &kUrban, kPanel, kLightGrey, kLight, kSandy,
                            "肤感", stone(Family::kConcrete, 501, kConcrete, kConcreteDark, 1)));
  // All texture arguments must stay equal to those of TV-ST-304 for the picture to remain shared.
  // The records still differ, for example in series, category and shade.
  p.push_back(stone_pattern("TV-UB-503", "fine-sandstone", "细沙纹石", "Fine Sandstone", &kUrban,
                            kPanel, kSand, kMedium, kSandy, "哑光",
                            stone(Family::kSandstone, 304, kSandstone, kSandstoneDark, 6, 0)));
  // Shares name, stem and colours with TV-ST-302, but seed 504, frequency 5 and angle 40 give it a
  // separate picture.
  p.push_back(stone_pattern("TV-UB-504", "slate-texture", "岩板石纹", "Slate Texture", &kUrban,
                            kPanel, kDarkGrey, kDark, kVein, "哑光",
                            stone(Family::kStone, 504, kSlate, kSlateVein, 5, 40)));
  // Uses the darker concrete colour as its base and a taupe accent, so it stands apart from
  // TV-UB-501. It is one of the two incomplete rows below.
  p.push_back(stone_pattern("TV-UB-505", "grey-brown-concrete", "浅灰水泥", "Light Grey Concrete",
                            &kUrban, kSurface, kGrey, kMedium, kSandy, "柔光",
                            stone(Family::kConcrete, 505, kConcreteDark, kTaupeB, 1)));
  // Solid colours. Finishes of one colour share its picture (variants in visual search).
  p.push_back(solid_pattern("TV-SD-601", "light-grey-solid", "浅灰纯色", "Light Grey Solid",
                            kLightGrey, kLight, "哑光", {0.78f, 0.78f, 0.77f}));
  p.push_back(solid_pattern("TV-SD-602", "warm-white-solid", "暖白纯色", "Warm White Solid",
                            kWarmWhite, kLight, "柔光", {0.95f, 0.93f, 0.88f}));
  p.push_back(solid_pattern("TV-SD-603", "dark-grey-solid", "深灰纯色", "Dark Grey Solid",
                            kDarkGrey, kDark, "哑光", {0.3f, 0.3f, 0.31f}));
  p.push_back(solid_pattern("TV-SD-604", "misty-blue", "雾霾蓝", "Misty Blue", kBlue, kMedium,
                            "肤感", {0.55f, 0.63f, 0.7f}));
  p.push_back(solid_pattern("TV-SD-605", "beige-solid", "米杏纯色", "Beige Solid", kBeige, kLight,
                            "哑光", {0.88f, 0.8f, 0.68f}));
  p.push_back(solid_pattern("TV-SD-606", "light-coffee", "浅咖纯色", "Light Coffee", kBrown,
                            kMedium, "柔光", {0.62f, 0.5f, 0.4f}));
  p.push_back(solid_pattern("TV-SD-607", "graphite-black", "石墨黑", "Graphite Black", kBlack,
                            kDark, "亮光", {0.13f, 0.13f, 0.14f}));
  p.push_back(solid_pattern("TV-SD-608", "dusty-pink-grey", "雾粉灰", "Dusty Pink Grey", kPink,
                            kMedium, "肤感", {0.76f, 0.66f, 0.65f}));
  p.push_back(solid_pattern("TV-SD-609", "cream-white", "奶油白", "Cream White", kCream, kLight,
                            "哑光", {0.96f, 0.93f, 0.84f}));
  // The colour must match TV-SD-601 exactly; the smallest change in a channel would give this
  // finish a picture of its own.
  p.push_back(solid_pattern("TV-SD-610", "light-grey-solid-soft", "浅灰纯色", "Light Grey Solid",
                            kLightGrey, kLight, "肤感", {0.78f, 0.78f, 0.77f}));
  // Same colour values as TV-SD-609 but filed under white instead of cream, so one picture appears
  // in two colour families.
  p.push_back(solid_pattern("TV-SD-611", "cream-white-gloss", "奶油白", "Cream White", kWhite,
                            kLight, "亮光", {0.96f, 0.93f, 0.84f}));
  p.push_back(solid_pattern("TV-SD-612", "graphite-black-soft", "石墨黑", "Graphite Black", kBlack,
                            kDark, "肤感", {0.13f, 0.13f, 0.14f}));
  p.push_back(solid_pattern("TV-SD-613", "warm-white-satin", "暖白纯色", "Warm White Solid",
                            kWarmWhite, kLight, "柔光", {0.95f, 0.93f, 0.88f}));

  // Originals on the lead patterns: PNG, the stone worktop's as TIFF.
  for (std::string_view code :
       {"TV-MF-101", "TV-MF-102", "TV-MF-103", "TV-MH-201", "TV-MH-202", "TV-ST-301", "TV-ST-303",
        "TV-ML-401", "TV-UB-501", "TV-SD-601", "TV-SD-604"})
    for (auto& s : p)
      if (s.code == code) s.originals = 1, s.source_verified = true, s.verified = true;
  // Changes single patterns by code. A code that matches nothing is passed over silently, so
  // renaming a pattern means updating these conditions too.
  for (auto& s : p) {
    // Two originals: the full picture and a smaller detail. verified is left as the line helper
    // set it, unlike for the lead patterns above.
    if (s.code == "TV-MF-105") s.originals = 2, s.source_verified = true;
    // tiff_original affects original 0 alone, so it needs originals to be at least 1 to have any
    // effect.
    if (s.code == "TV-ST-305") s.originals = 1, s.tiff_original = true, s.source_verified = true;
    // Incomplete source rows.
    if (s.code == "TV-MH-207" || s.code == "TV-UB-505") {
      // A non-empty status is what makes the seeder write matchStatus and matchNote into the
      // record.
      s.match_status = "missing-model";
      s.match_note = "原表型号待补";
      // Drops the fullSheetImage link alone. The thumbnail stays, so the preview, the hd asset and
      // the media items are still stored.
      s.full_sheet = false;
      // Replaces the list given by the line helper rather than adding to it, so anything that
      // still applies must be named again.
      s.needs_review = {kSpecs, kSizes, kPublished};
      s.steel_options = {"", ""};
      s.steel_matched = false;
    }
    // With thumbnail and full sheet both off, the seeder stores neither a preview nor an hd asset
    // for this pattern and skips its media items.
    if (s.code == "TV-ML-404") {
      s.match_status = "missing-image";
      s.match_note = "整板图待拍摄";
      s.thumbnail = false;
      s.full_sheet = false;
      s.needs_review = {kSpecs, kSteel};
    }
    // Goes into the pattern row beside the reference steels; the JSON record does not contain it.
    if (s.code == "TV-SD-607") s.steel_matched = false;
  }
  return p;
}

}  // namespace

// The order here is chosen separately from that of the patterns: solid colours come last in both,
// but a series added above does not appear until it is listed here.
const std::vector<Series>& demo_series() {
  static const std::vector<Series> kAll{kFloor, kHome, kStone, kMetal, kUrban, kSolid};
  return kAll;
}

// Built on the first call and unchanged afterwards. The seeder keeps views of the codes and names
// in it, which works because the list lives until the program ends.
const std::vector<PatternSpec>& demo_patterns() {
  static const std::vector<PatternSpec> kAll = build();
  return kAll;
}

// Each style lists the codes whose room pictures form its gallery, in display order. A code used
// here must exist in build. Warm wood, for instance, shows TV-MF-101 and then TV-MH-203, each
// labelled with the pattern's own name. Keys of space and style become part of the media item ids,
// so a style key must be unique within its space.
const std::vector<SpaceSpec>& demo_spaces() {
  static const std::vector<SpaceSpec> kAll{
      {"residential",
       "家居空间",
       "Residential",
       "柜体、护墙与地板的整体搭配。",
       "Cabinets, wall panels and floors that belong together.",
       {{"warm-wood",
         "暖木居家",
         "Warm wood home",
         "木纹地板配浅色柜体，温润耐看。",
         "Wood floors with light cabinets: warm and lasting.",
         {"TV-MF-101", "TV-MH-203"}},
        {"quiet-solid",
         "素雅纯色",
         "Quiet solids",
         "纯色柜门与石纹护墙，干净利落。",
         "Solid doors and stone walls, clean and calm.",
         {"TV-SD-602", "TV-ST-301"}}}},
      {"workplace",
       "办公空间",
       "Workplace",
       "耐用、好打理的办公立面。",
       "Durable, easy-care surfaces for offices.",
       {{"urban-office",
         "城市肌理",
         "Urban texture",
         "水泥与岩板质感，适合开放办公。",
         "Concrete and slate looks for open offices.",
         {"TV-UB-501", "TV-UB-504"}},
        {"executive",
         "沉稳木作",
         "Executive wood",
         "深色木纹营造稳重氛围。",
         "Dark wood for a composed atmosphere.",
         {"TV-MH-205", "TV-MF-106"}}}},
      {"retail",
       "商业空间",
       "Retail & commercial",
       "展示面与门面的高光时刻。",
       "Display surfaces and shop fronts that stand out.",
       {{"boutique",
         "精品金属",
         "Boutique metal",
         "拉丝金属提升陈列质感。",
         "Brushed metal lifts the display.",
         {"TV-ML-401", "TV-ML-402"}},
        {"gallery",
         "石材展厅",
         "Stone gallery",
         "石纹与洞石的自然层次。",
         "Natural layers of stone and travertine.",
         {"TV-ST-303", "TV-ST-302"}}}},
      {"hospitality",
       "酒店空间",
       "Hospitality",
       "客房与大堂的温暖质感。",
       "Warmth for guest rooms and lobbies.",
       {{"lobby",
         "大堂",
         "Lobby",
         "香槟金与暖灰石纹相映。",
         "Champagne gold beside warm grey stone.",
         {"TV-ML-403", "TV-ST-305"}},
        {"guest-room",
         "客房",
         "Guest room",
         "柔和木纹与奶油白。",
         "Soft wood grain with cream white.",
         {"TV-MH-204", "TV-SD-609"}}}},
      {"education",
       "教育空间",
       "Education",
       "明亮、耐磨的学习环境。",
       "Bright, hard-wearing places to learn.",
       {{"classroom",
         "教室",
         "Classroom",
         "浅色木纹与雾霾蓝。",
         "Light wood with misty blue.",
         {"TV-MF-104", "TV-SD-604"}},
        {"library",
         "图书馆",
         "Library",
         "直纹白橡营造安静氛围。",
         "Straight-grain white oak for quiet reading.",
         {"TV-MF-103", "TV-MH-202"}}}},
      {"healthcare",
       "医疗空间",
       "Healthcare",
       "易清洁、柔和的医疗环境。",
       "Calm, easy-to-clean care settings.",
       {{"clinic",
         "诊室",
         "Clinic",
         "浅灰与暖白，干净安心。",
         "Light grey and warm white, clean and reassuring.",
         {"TV-SD-601", "TV-SD-613"}},
        {"ward",
         "病房",
         "Ward",
         "细沙肌理减少眩光。",
         "Fine sandstone texture reduces glare.",
         {"TV-ST-304", "TV-UB-503"}}}},
  };
  return kAll;
}

}  // namespace talvero::seed
