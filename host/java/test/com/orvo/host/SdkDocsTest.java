package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;

/**
 * Every public class, method, field and native of the SDK's jar carries its
 * javadoc: an app developer reads the SDK through it (the javadoc jar), so an
 * undocumented native is one whose types, units and failures must be guessed.
 */
class SdkDocsTest {
  static final Pattern PUBLIC = Pattern.compile("^\\s*public\\s");

  // Lines of public declarations that no javadoc comment ends right above
  // (annotations may stand between).
  static List<String> undocumented(Path file) throws Exception {
    List<String> lines = Files.readAllLines(file, StandardCharsets.UTF_8);
    List<String> missing = new ArrayList<>();
    for (int i = 0; i < lines.size(); i++) {
      if (!PUBLIC.matcher(lines.get(i)).find()) continue;
      int above = i - 1;
      while (above >= 0 && lines.get(above).trim().startsWith("@")) above--;
      if (above < 0 || !lines.get(above).trim().endsWith("*/")) {
        missing.add(file.getFileName() + ":" + (i + 1) + ": " + lines.get(i).trim());
      }
    }
    return missing;
  }

  @Test
  void everyPublicMemberOfTheSdkHasItsJavadoc() throws Exception {
    List<String> missing = new ArrayList<>();
    try (Stream<Path> files = Files.walk(TestApp.source("host/java/sdk"))) {
      for (Path f : (Iterable<Path>) files.filter(p -> p.toString().endsWith(".java"))::iterator) {
        missing.addAll(undocumented(f));
      }
    }
    assertTrue(missing.isEmpty(), "without javadoc:\n" + String.join("\n", missing));
  }

  @Test
  void theCheckFindsANativeWithoutJavadoc() throws Exception {
    Path dir = TestApp.tempFolder("sdk-docs");
    Path file = dir.resolve("Probe.java");
    Files.writeString(file, "/** A class. */\npublic final class Probe {\n"
        + "  /** Documented. */\n  public static native int jniA();\n\n"
        + "  public static native int jniB();\n}\n");
    List<String> missing = undocumented(file);
    assertTrue(missing.size() == 1 && missing.get(0).contains("jniB"), missing.toString());
  }
}
