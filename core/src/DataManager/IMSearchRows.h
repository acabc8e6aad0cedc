// What the search index holds of one building, copied out of the decoded
// building: one row per named shop and per facility, in index order, and the
// key that tells this building's index from any other.
//
// The copy is what lets the index be built without the building lock: the
// data manager takes it under that lock (a few copies of short texts), lets
// go, and the index is built from the copy while floor switches and building
// switches go on. The copy owns every byte it points to and cannot be copied.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "IMArray.h"
#include "IMString.h"
#include "indoorparser.h"

namespace IMData {

class IMSearchRows {
 public:
  // A text inside the copy: not NUL-terminated, length 0 for an empty one.
  struct Text {
    const char* mText;
    int mLength;
  };

  // One index row, its columns in the table's order.
  struct Row {
    Text mSourceId;  // also the naviid column
    Text mName;
    int mFloor;  // the floor's number
    Text mAddr;  // building name, floor name and the floor suffix
    Text mType;
    Text mCategory;
    int mIsShop;  // 1 for shops, 0 for facilities
    Text mBrandId;
    double mLng;
    double mLat;
  };

  IMSearchRows();
  ~IMSearchRows();
  IMSearchRows(const IMSearchRows&) = delete;
  IMSearchRows& operator=(const IMSearchRows&) = delete;

  // Replaces the copy by the rows of building (none for a null one). Reads
  // the building only during this call. False when building is null or the
  // copy cannot be allocated (then the copy is empty).
  bool take(const indoor_parser::Building* building);

  // Identifies the building the rows came from: its identifier, its data
  // version and a digest of the rows. Two buildings with different content
  // never share a key, and the same building loaded again always has the
  // same one, whatever its sourceId. Empty before take().
  tessaryn_indoor::string key() const;

  unsigned size() const { return mRows.size(); }
  const Row& operator[](unsigned i) const { return mRows[i]; }

 private:
  void release();
  // Copies n bytes into the text area and returns them as a Text.
  Text copyText(const char* text, size_t n);
  Text copyField(const char* field, size_t width);
  // Counts rows and text bytes of building, so the text area is allocated
  // once and Texts never move.
  static size_t textBytes(const indoor_parser::Building* building, unsigned* rows);
  void takeFloor(const indoor_parser::Building* building, int index);
  uint64_t digest() const;

  tessaryn_indoor::vector<Row> mRows;
  char* mTextArea;  // malloc'd; every Text points into it
  size_t mTextUsed;
  size_t mTextSize;
  tessaryn_indoor::string mBuildingId;  // Building_Info.buildingId
  int mDataVersion;
  bool mTaken;
};

}  // namespace IMData
