package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.io.File;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Enumeration;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * What the guide says of an app without the search result class: the library
 * loads and the one exception a native lets through is the search with hits
 * (NoClassDefFoundError, thrown when the native returns).
 */
class ResultlessSearchTest {
  @TempDir Path classes;

  @Test
  void aSearchWithHitsThrowsNoClassDefFoundErrorAndOneWithoutAnswersEmpty() throws Exception {
    Path jar = Path.of(IMJniWrapper.class.getProtectionDomain().getCodeSource().getLocation().toURI());
    try (JarFile file = new JarFile(jar.toFile())) {
      Enumeration<JarEntry> entries = file.entries();
      while (entries.hasMoreElements()) {
        JarEntry e = entries.nextElement();
        if (e.isDirectory() || !e.getName().startsWith("com/orvo/api/im/mapcore/")) continue;
        Path target = classes.resolve(e.getName());
        Files.createDirectories(target.getParent());
        try (InputStream in = file.getInputStream(e)) {
          Files.copy(in, target);
        }
      }
    }
    String library = Path.of(System.getProperty("java.library.path").split(File.pathSeparator)[0],
        "libindoormap.so").toString();
    String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
    String blob = Path.of(System.getenv("IM_DATA_BUILD_DIR"), "sample.imb").toString();
    Process p = new ProcessBuilder(java, "-cp", classes + File.pathSeparator + BareLoadTest.testJar(),
        "com.orvo.host.ResultlessSearchProbe", library, blob).redirectErrorStream(true).start();
    String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(0, p.waitFor(), output);
    assertTrue(output.contains("no hits: 0"), output);
    assertTrue(output.contains("hits without the result class: NoClassDefFoundError"), output);
    assertFalse(output.contains("FATAL ERROR"), output);
  }
}
