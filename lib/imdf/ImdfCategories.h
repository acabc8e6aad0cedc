// IMDF categories mapped to this system's category numbers
// (docs/building-json.md), through fixed tables: the style type map colours
// features by these numbers, so a venue imported today and one imported next
// year must get the same ones. docs/imdf-import.md lists the tables.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace imdf {

// A name this tool gives a facility that brings none, in the languages our
// table has; empty texts are languages the table lacks.
struct DefaultName {
  const char* en;
  const char* zh;
  const char* ru;
  const char* de;
  const char* fr;
};

// One of our category numbers with the type code the sample data pairs with
// it and, for facilities, a name for records that bring none.
struct OurCategory {
  int number;
  const char* typeCode;
  DefaultName defaultName;  // all empty for shop categories
};

// The default name's (tag, text) pairs, English first; empty for categories
// without one.
std::vector<std::pair<std::string, std::string>> defaultNameTexts(const OurCategory& category);

// The entry for one of our numbers; null when there is none.
const OurCategory* findOurCategory(int number);

// What an IMDF unit category means for the import.
struct UnitMapping {
  bool known = false;                     // the category is in the table
  bool isShop = false;                    // the unit becomes a shop
  const OurCategory* category = nullptr;  // null: a shop without category number
  const char* dropReason = "";            // why a unit that is not a shop is left out
};

// Categories compare without regard to case. A dotted category that is not
// in a table is looked up again without its last part, so
// "restaurant.chinese" maps as "restaurant".
UnitMapping unitCategory(const std::string& imdfCategory);

// Null when the category is not in the table.
const OurCategory* occupantCategory(const std::string& imdfCategory);
const OurCategory* amenityCategory(const std::string& imdfCategory);
const OurCategory* openingCategory(const std::string& imdfCategory);

// The point of interest (606) that amenities of categories without a number
// of their own become.
const OurCategory* genericPointCategory();

}  // namespace imdf
