package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * Texts with characters outside the basic plane (an emoji and a character of
 * CJK extension B, four bytes each in standard UTF-8) come back from every
 * result string whole: the building identifier read from the file, an
 * extension object's detail text from a blob, and the door words the host
 * passed in.
 */
class UnicodeResultsTest {
  // U+1F3EC department store, U+20000 the first character of extension B.
  static final String WIDE = "\uD83C\uDFEC\uD840\uDC00";
  static final String BUILDING = "CBM-" + WIDE;
  // The floor the sample building opens on.
  static final int SAMPLE_DEFAULT_FLOOR = 1;

  static byte[] packBuilding() throws Exception {
    String json = Files.readString(
            Path.of(System.getenv("IM_SOURCE_DIR"), "data", "sample", "building.json"),
            StandardCharsets.UTF_8)
        .replaceFirst("\"buildingId\"\\s*:\\s*\"CBM0001\"", "\"buildingId\": \"" + BUILDING + "\"");
    Path dir = TestApp.tempFolder("unicode-results");
    Path in = dir.resolve("building.json");
    Path out = dir.resolve("building.imb");
    Files.write(in, json.getBytes(StandardCharsets.UTF_8));
    Path packer =
        Path.of(System.getenv("IM_DATA_BUILD_DIR")).getParent().resolve("tools/imb-pack/imb-pack");
    Process p = new ProcessBuilder(packer.toString(), "--quiet", in.toString(), out.toString())
        .redirectErrorStream(true)
        .start();
    String log = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(0, p.waitFor(), log);
    byte[] blob = Files.readAllBytes(out);
    in.toFile().delete();
    out.toFile().delete();
    return blob;
  }

  // One point object on floor with a detail text: the big-endian layout the
  // engine's extension decoder reads.
  static byte[] extensionBlob(int floor, String id, String detail) throws Exception {
    ByteArrayOutputStream object = new ByteArrayOutputStream();
    DataOutputStream o = new DataOutputStream(object);
    byte[] text = detail.getBytes(StandardCharsets.UTF_8);
    int length = 12 + 16 + 64 + 24 + 4 + 8 + text.length;
    o.writeInt(3); // a point
    o.writeInt(length);
    o.writeInt(1);
    o.writeDouble(113.9366);
    o.writeDouble(22.5311);
    o.write(new byte[64]); // no name
    byte[] idField = new byte[24];
    byte[] idBytes = id.getBytes(StandardCharsets.UTF_8);
    System.arraycopy(idBytes, 0, idField, 0, idBytes.length);
    o.write(idField);
    o.writeInt(0);
    o.writeInt(5); // detail text
    o.writeInt(text.length);
    o.write(text);
    ByteArrayOutputStream blob = new ByteArrayOutputStream();
    DataOutputStream b = new DataOutputStream(blob);
    b.writeInt(0);
    b.writeInt(6); // floor list
    b.writeInt(4);
    b.writeInt(floor);
    b.write(object.toByteArray());
    return blob.toByteArray();
  }

  @BeforeAll
  static void loadBuilding() throws Exception {
    System.loadLibrary("indoormap");
    IMJniWrapper.jniSetLogOpen(false);
    IMJniWrapper.jniParseBuildingData(packBuilding(), true);
  }

  @Test
  void theBuildingIdentifierComesBackWhole() {
    assertEquals(BUILDING, IMJniWrapper.jniGetCurrentBuildingId());
  }

  @Test
  void anExtensionDetailComesBackWhole() throws Exception {
    String detail = "Pop-up store " + WIDE + " 子午线";
    IMJniWrapper.jniSetExtensionData(extensionBlob(SAMPLE_DEFAULT_FLOOR, "X1", detail));
    assertEquals(detail, IMJniWrapper.jniGetExtensionDetail("X1"));
  }

  @Test
  void doorWordsComeBackWhole() {
    assertEquals("gate " + WIDE + ";1;2;",
        IMJniWrapper.jniGetDoorCoords("gate " + WIDE + ",,,,,,1,2"));
  }
}
