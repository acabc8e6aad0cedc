/*
 * Flattens comma-separated door lines into one string of fields, each ended by a semicolon, three
 * for each door kept.
 */
#include "IMDoorCoords.h"

#include "IMParser.h"

namespace IndoorMap {

namespace {

const int kWordsPerDoor = 8;
const int kWordX = 6;
const int kWordY = 7;

void appendWord(tessaryn_indoor::string& out, const IMBuffer& word) {
  if (word.getLength() > 0) out.append(word.getBuffer(), static_cast<size_t>(word.getLength()));
  out += ";";
}

}  // namespace

tessaryn_indoor::string parseDoorCoords(tessaryn_indoor::string text) {
  tessaryn_indoor::string out;
  if (text.empty()) return out;
  IMParser lines(text.text(), static_cast<int>(text.length()));
  while (lines.getLeft() > 0) {
    IMParser line(lines.getLine());
    IMBuffer words[kWordsPerDoor];
    for (int i = 0; i < kWordsPerDoor; ++i) words[i] = line.getWord(',');
    // The name is not checked here: an empty one still adds its semicolon, giving ";10;20;" for a
    // door at 10, 20, so the fields stay in threes.
    if (words[kWordX].isEmpty() || words[kWordY].isEmpty()) continue;
    appendWord(out, words[0]);
    appendWord(out, words[kWordX]);
    appendWord(out, words[kWordY]);
  }
  return out;
}

}  // namespace IndoorMap
