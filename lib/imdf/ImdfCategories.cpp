/*
 * Maps the category strings of IMDF units, occupants, amenities and openings to entries of one
 * fixed category table. Each kind of feature has its own rule table pairing a lower-case category
 * with a number. A shared lookup finds the rule, shortening dotted categories as needed, and the
 * number then leads to the table entry. Units take a separate path because their rules also decide
 * whether the unit is kept at all and, if not, why. All data is constant, so the functions can be
 * called in any order and the pointers they return stay valid while the program runs.
 */
#include "ImdfCategories.h"

#include <cctype>
#include <cstring>

namespace imdf {

namespace {

// Keep in step with docs/building-json.md (numbers) and docs/imdf-import.md.
const OurCategory kOurCategories[] = {
    {101, "RETAIL", {}},
    {102, "RETAIL", {}},
    {103, "RETAIL", {}},
    {104, "RETAIL", {}},
    {105, "RETAIL", {}},
    {106, "RETAIL", {}},
    {107, "RETAIL", {}},
    {108, "RETAIL", {}},
    {109, "RETAIL", {}},
    {110, "GROCERY", {}},
    {201, "DINING", {}},
    {202, "DINING", {}},
    {203, "DINING", {}},
    {301, "LEISURE", {}},
    {302, "LEISURE", {}},
    {401, "SERVICE", {}},
    {501, "ANCHOR", {}},
    {601, "TOILET", {"Restroom", "洗手间", "Туалет", "WC", "Toilettes"}},
    {602, "TOILETAC", {"Accessible WC", "无障碍", "Туалет МГН", "WC barrierefrei", "WC PMR"}},
    {603, "NURSERY", {"Nursing room", "母婴室", "Мать и дитя", "Wickelraum", "Espace bébé"}},
    {604, "INFO", {"Service desk", "服务台", "Информация", "Information", "Accueil"}},
    {605, "ATM", {"ATM", "取款机", "Банкомат", "Geldautomat", "DAB"}},
    // Amenities of every category our table has no number for (exhibits,
    // phone booths, vending machines): a point with a generic icon, so that
    // what the venue marks is drawn and not only found.
    {606, "POINT", {"Point of interest", "兴趣点", "Объект", "Ort", "Point d'intérêt"}},
    {701, "LIFT", {"Lift", "电梯", "Лифт", "Aufzug", "Ascenseur"}},
    {702, "ESCALATR", {"Escalator", "扶梯", "Эскалатор", "Rolltreppe", "Escalator"}},
    {703, "STAIRS", {"Stairs", "楼梯", "Лестница", "Treppe", "Escalier"}},
    {704, "ENTRANCE", {"Entrance", "入口", "Вход", "Eingang", "Entrée"}},
    {705, "PARKING", {"Car park", "停车场", "Парковка", "Parkplatz", "Parking"}},
    // Rooms of offices, schools and hospitals: named by the venue, so no
    // default name.
    {801, "CLASS", {}},
    {802, "LECTURE", {}},
    {803, "OFFICE", {}},
    {804, "MEETING", {}},
    {805, "LAB", {}},
    {806, "LIBRARY", {}},
    {807, "ROOM", {}},
    {808, "LOBBY", {}},
    {809, "STAFF", {}},
};

// Needs a row of its own in kOurCategories, or genericPointCategory returns null. No amenity rule
// yields it, so an amenity without a rule can still be told from a mapped one.
constexpr int kGenericPoint = 606;

// The number has to exist in kOurCategories: numberFor returns null for a number without a row,
// just as it does for a category without a rule.
struct NumberRule {
  const char* imdf;
  int number;
};

// Units: what becomes a shop and with which number (0: a shop without
// number), and what is left out.
struct UnitRule {
  const char* imdf;
  // The sign decides keep or drop, and only a number above 0 is looked up in kOurCategories.
  int number;              // -1: not a shop
  // Empty, not null, on rows that become shops, matching the default in UnitMapping.
  const char* dropReason;  // for units that are not shops
};

// Rows share these texts, and unitCategory hands out the bare pointer, so they must live as long
// as the program does.
const char kCirculation[] = "circulation space; the floor region already covers it";
const char kStructure[] = "building structure, not a place";
const char kVoid[] = "open to the floor below; the format has no holes in a floor";
const char kOpenArea[] = "open area without walls; the floor region covers it";

// The wheelchair rows matter: without "restroom.female.wheelchair" the lookup would shorten the
// category to "restroom.female" and give 601 instead of 602. Row order has no effect as long as no
// category appears twice; with duplicates the first row wins.
const UnitRule kUnitRules[] = {
    {"auditorium", 802, ""},
    {"brick", -1, kStructure},
    {"classroom", 801, ""},
    {"column", -1, kStructure},
    {"concrete", -1, kStructure},
    {"conferenceroom", 804, ""},
    {"drywall", -1, kStructure},
    {"elevator", 701, ""},
    {"escalator", 702, ""},
    {"fieldofplay", -1, kOpenArea},
    {"firstaid", 401, ""},
    {"fitnessroom", 302, ""},
    {"foodservice", 203, ""},
    {"footbridge", -1, kCirculation},
    {"glass", -1, kStructure},
    {"huddleroom", 804, ""},
    {"kitchen", 809, ""},
    {"laboratory", 805, ""},
    {"library", 806, ""},
    {"lobby", 808, ""},
    {"lounge", 808, ""},
    {"mailroom", 809, ""},
    {"mothersroom", 603, ""},
    {"movietheater", 301, ""},
    {"movingwalkway", -1, kCirculation},
    {"nonpublic", 809, ""},
    {"office", 803, ""},
    {"opentobelow", -1, kVoid},
    {"parking", 705, ""},
    {"phoneroom", 804, ""},
    {"platform", -1, kOpenArea},
    {"privatelounge", 808, ""},
    {"ramp", -1, kCirculation},
    {"recreation", 301, ""},
    {"restroom", 601, ""},
    {"restroom.family", 601, ""},
    {"restroom.female", 601, ""},
    {"restroom.female.wheelchair", 602, ""},
    {"restroom.male", 601, ""},
    {"restroom.male.wheelchair", 602, ""},
    {"restroom.transgender", 601, ""},
    {"restroom.transgender.wheelchair", 602, ""},
    {"restroom.unisex", 601, ""},
    {"restroom.unisex.wheelchair", 602, ""},
    {"restroom.wheelchair", 602, ""},
    {"road", -1, kCirculation},
    {"room", 807, ""},
    {"serverroom", 809, ""},
    {"shower", 809, ""},
    {"smokingarea", 807, ""},
    {"stairs", 703, ""},
    {"steps", -1, kCirculation},
    {"storage", 809, ""},
    {"structure", -1, kStructure},
    {"terrace", -1, kOpenArea},
    {"theater", 301, ""},
    {"unenclosedarea", -1, kOpenArea},
    {"unspecified", 807, ""},
    {"vegetation", -1, kOpenArea},
    {"waitingroom", 808, ""},
    {"walkway", -1, kCirculation},
    {"walkway.island", -1, kCirculation},
    {"wood", -1, kStructure},
};

// Keys must be lower case, since lookup lowers only the category it is asked for; a key with a
// capital would never match.
const NumberRule kOccupantRules[] = {
    {"apparel", 101},
    {"clothing", 101},
    {"fashion", 101},
    {"boutique", 101},
    {"shoes", 102},
    {"footwear", 102},
    {"bags", 102},
    {"luggage", 102},
    {"leathergoods", 102},
    {"jewelry", 103},
    {"jewellery", 103},
    {"watches", 103},
    {"accessories", 103},
    {"beauty", 104},
    {"cosmetics", 104},
    {"perfume", 104},
    {"personalcare", 104},
    {"salon", 104},
    {"hairsalon", 104},
    {"barber", 104},
    {"spa", 104},
    {"electronics", 105},
    {"mobilephones", 105},
    {"computers", 105},
    {"telecommunications", 105},
    {"home", 106},
    {"homegoods", 106},
    {"furniture", 106},
    {"housewares", 106},
    {"hardware", 106},
    {"toys", 107},
    {"kids", 107},
    {"children", 107},
    {"baby", 107},
    {"sportinggoods", 108},
    {"sports", 108},
    {"outdoor", 108},
    {"books", 109},
    {"bookstore", 109},
    {"stationery", 109},
    {"newsagent", 109},
    {"gifts", 109},
    {"grocery", 110},
    {"supermarket", 110},
    {"convenience", 110},
    {"foodmarket", 110},
    {"restaurant", 201},
    {"bar", 201},
    {"pub", 201},
    {"cafe", 202},
    {"coffee", 202},
    {"dessert", 202},
    {"bakery", 202},
    {"icecream", 202},
    {"tea", 202},
    {"fastfood", 203},
    {"foodcourt", 203},
    {"foodservice", 203},
    {"cinema", 301},
    {"movietheater", 301},
    {"theater", 301},
    {"entertainment", 301},
    {"arcade", 301},
    {"amusement", 301},
    {"fitness", 302},
    {"gym", 302},
    {"bank", 401},
    {"pharmacy", 401},
    {"laundry", 401},
    {"drycleaning", 401},
    {"repair", 401},
    {"services", 401},
    {"postoffice", 401},
    {"travelagency", 401},
    {"currencyexchange", 401},
    {"medical", 401},
    {"clinic", 401},
    {"optician", 401},
    {"departmentstore", 501},
    {"anchor", 501},
};

// Separate from the unit rules because the same word can mean something else here: "movingwalkway"
// is dropped as a unit but becomes 702 as an amenity.
const NumberRule kAmenityRules[] = {
    {"restroom", 601},
    {"restroom.family", 601},
    {"restroom.female", 601},
    {"restroom.male", 601},
    {"restroom.unisex", 601},
    {"restroom.transgender", 601},
    {"restroom.wheelchair", 602},
    {"restroom.female.wheelchair", 602},
    {"restroom.male.wheelchair", 602},
    {"restroom.unisex.wheelchair", 602},
    {"restroom.transgender.wheelchair", 602},
    {"babychanging", 603},
    {"mothersroom", 603},
    {"nursingroom", 603},
    {"information", 604},
    {"guestservices", 604},
    {"customerservice", 604},
    {"concierge", 604},
    {"lostandfound", 604},
    {"ticketing", 604},
    {"reception", 604},
    {"atm", 605},
    {"elevator", 701},
    {"escalator", 702},
    {"movingwalkway", 702},
    {"stairs", 703},
    {"entrance", 704},
    {"parking", 705},
    {"firstaid", 401},
    {"pharmacy", 401},
    {"currencyexchange", 401},
};

// An unlisted pedestrian subtype still gets 704 through the shortened "pedestrian", while an
// unlisted category without a listed parent gets null.
const NumberRule kOpeningRules[] = {
    {"pedestrian", 704},
    {"pedestrian.principal", 704},
    {"pedestrian.transit", 704},
    {"emergencyexit", 704},
    {"service", 704},
    {"bicycle", 704},
    {"automobile", 705},
};

std::string lowerAscii(const std::string& text) {
  std::string out = text;
  // The cast is needed because std::tolower is undefined for negative values, which bytes of
  // non-ASCII UTF-8 text become where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Tries the category, then the category without its last dotted part, and
// so on; returns the rule's index or -1.
template <typename Rule, size_t N>
int lookup(const Rule (&rules)[N], const std::string& imdfCategory) {
  // The full category is tried first, so the most specific rule wins: "Restroom.Male.Other" is
  // tried as "restroom.male.other", then matches "restroom.male". An empty category skips the loop
  // and gives -1.
  std::string key = lowerAscii(imdfCategory);
  while (!key.empty()) {
    for (size_t i = 0; i < N; ++i) {
      // Compares whole strings, so "bar" does not match "barber".
      if (key == rules[i].imdf) return static_cast<int>(i);
    }
    const size_t dot = key.rfind('.');
    if (dot == std::string::npos) break;
    // Cuts the dot as well, so the key shrinks on each round and the loop ends; a category such as
    // ".x" becomes empty and finds nothing.
    key.resize(dot);
  }
  return -1;
}

// N is deduced from the array, so a rule table can grow without a count to update.
template <size_t N>
const OurCategory* numberFor(const NumberRule (&rules)[N], const std::string& imdfCategory) {
  const int i = lookup(rules, imdfCategory);
  return i < 0 ? nullptr : findOurCategory(rules[i].number);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> defaultNameTexts(const OurCategory& category) {
  std::vector<std::pair<std::string, std::string>> texts;
  const DefaultName& d = category.defaultName;
  // This order is the order of the result. The tags belong to the fields of DefaultName, so a new
  // language needs both a field and a row here.
  const std::pair<const char*, const char*> all[] = {
      {"en", d.en}, {"zh-hans", d.zh}, {"ru", d.ru}, {"de", d.de}, {"fr", d.fr}};
  for (const auto& t : all) {
    // A category written with {} has null pointers here, so null is tested before the first
    // character is read. Thus 101 gives an empty list and 605 gives five pairs.
    if (t.second != nullptr && t.second[0] != '\0') texts.emplace_back(t.first, t.second);
  }
  return texts;
}

// Returns a pointer into the static table, which the caller must not free.
const OurCategory* findOurCategory(int number) {
  for (const OurCategory& c : kOurCategories) {
    if (c.number == number) return &c;
  }
  return nullptr;
}

UnitMapping unitCategory(const std::string& imdfCategory) {
  UnitMapping mapping;
  const int i = lookup(kUnitRules, imdfCategory);
  if (i < 0) {
    // An unknown category is still a place someone drew: keep it as a shop.
    mapping.isShop = true;
    // known stays false and category null, which lets the caller tell this shop from one whose
    // category has a rule.
    return mapping;
  }
  const UnitRule& rule = kUnitRules[i];
  mapping.known = true;
  mapping.isShop = rule.number >= 0;
  // A positive number without a row in kOurCategories also gives null here, leaving a shop that is
  // known but has no category number.
  mapping.category = rule.number > 0 ? findOurCategory(rule.number) : nullptr;
  mapping.dropReason = rule.dropReason;
  return mapping;
}

const OurCategory* occupantCategory(const std::string& imdfCategory) {
  return numberFor(kOccupantRules, imdfCategory);
}

// Returns null for an unmatched amenity and does not fall back to the generic point; that choice
// is left to the caller.
const OurCategory* amenityCategory(const std::string& imdfCategory) {
  return numberFor(kAmenityRules, imdfCategory);
}

const OurCategory* genericPointCategory() { return findOurCategory(kGenericPoint); }

const OurCategory* openingCategory(const std::string& imdfCategory) {
  return numberFor(kOpeningRules, imdfCategory);
}

}  // namespace imdf
