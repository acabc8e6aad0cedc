package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;

/** A VM without the host class must refuse the library at load time. */
class BareLoadTest {
  // The jar this test was loaded from: it holds the probe but not the host
  // classes, which live in their own jar.
  static String testJar() throws Exception {
    return Path.of(BareLoadTest.class.getProtectionDomain().getCodeSource().getLocation().toURI())
        .toString();
  }

  @Test
  void aClassPathWithoutTheHostClassFailsTheLoad() throws Exception {
    String library =
        Path.of(System.getProperty("java.library.path").split(File.pathSeparator)[0],
            "libindoormap.so").toString();
    String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
    String jar = testJar();
    assertTrue(jar.endsWith("imhost_tests.jar"), jar);
    ProcessBuilder probe = new ProcessBuilder(java, "-Xcheck:jni", "-cp", jar,
        "com.orvo.host.BareLoadProbe", library).redirectErrorStream(true);
    // After a refused load the JVM logs the library's name from memory that
    // dlclose has already freed; under the sanitizer build that read inside
    // the JVM's own printf would end the probe, so printf arguments go
    // unchecked there.
    String asan = System.getenv("ASAN_OPTIONS");
    if (asan != null) probe.environment().put("ASAN_OPTIONS", asan + ":check_printf=0");
    Process p = probe.start();
    String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(3, p.waitFor(), output);
    // Refused by JNI_OnLoad's failure answer, not for want of the file.
    assertTrue(output.contains("refused: unsupported JNI version 0xFFFFFFFF"), output);
    assertTrue(!output.contains("WARNING in native method"), output);
  }
}
