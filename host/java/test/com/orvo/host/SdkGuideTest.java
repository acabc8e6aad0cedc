package com.orvo.host;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.imageio.ImageIO;
import javax.tools.JavaCompiler;
import javax.tools.ToolProvider;
import org.junit.jupiter.api.Test;

/**
 * docs/sdk.md as an app developer uses it: its first java block,
 * QuickStart.java, compiled against the SDK's jar alone and run with an SDK
 * folder as its argument, writes floor1.png into its working folder; every
 * other java block of the page compiles against the jar too.
 */
class SdkGuideTest {
  static final Pattern JAVA_BLOCK = Pattern.compile("(?ms)^```java\\n(.*?)^```");

  static List<String> javaBlocks() throws Exception {
    Matcher m = JAVA_BLOCK.matcher(TestApp.text("docs/sdk.md"));
    List<String> blocks = new ArrayList<>();
    while (m.find()) blocks.add(m.group(1));
    return blocks;
  }

  static Path sdkJar() {
    return Path.of(System.getenv("IM_SDK_JAR"));
  }

  // javac against the jar alone; the compiler's messages when it fails.
  static String compile(Path dir, Path... sources) {
    JavaCompiler javac = ToolProvider.getSystemJavaCompiler();
    List<String> args = new ArrayList<>(List.of("-cp", sdkJar().toString(), "-d", dir.toString(),
        "-encoding", "UTF-8"));
    for (Path s : sources) args.add(s.toString());
    java.io.ByteArrayOutputStream messages = new java.io.ByteArrayOutputStream();
    int rc = javac.run(null, messages, messages, args.toArray(new String[0]));
    return rc == 0 ? "" : messages.toString(StandardCharsets.UTF_8);
  }

  // The folder scripts/sdk writes, made of the build's files.
  static Path sdkFolder() throws Exception {
    Path sdk = TestApp.tempFolder("sdk-folder");
    Path build = Path.of(System.getenv("IM_BUILD_DIR"));
    Files.createSymbolicLink(sdk.resolve("libindoormap.so"), build.resolve("libindoormap.so"));
    Files.createSymbolicLink(sdk.resolve("libimhostgl.so"), build.resolve("libimhostgl.so"));
    Path sample = Files.createDirectory(sdk.resolve("sample"));
    Files.copy(build.resolve("data/sample.imb"), sample.resolve("sample.imb"));
    for (String f : new String[] {"typemap.txt", "style.json", "route.json"}) {
      Files.copy(TestApp.source("data/sample/" + f), sample.resolve(f));
    }
    return sdk;
  }

  @Test
  void theQuickStartRunsAsPrinted() throws Exception {
    String quickStart = javaBlocks().get(0);
    assertTrue(quickStart.contains("public class QuickStart"), "the first block is QuickStart");
    Path work = TestApp.tempFolder("quick-start");
    Path source = work.resolve("QuickStart.java");
    Files.writeString(source, quickStart, StandardCharsets.UTF_8);
    assertEquals("", compile(work, source));

    String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
    Process p = new ProcessBuilder(java, "-cp", sdkJar() + File.pathSeparator + work,
        "QuickStart", sdkFolder().toString())
        .directory(work.toFile()).redirectErrorStream(true).start();
    String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(0, p.waitFor(), output);
    assertTrue(output.contains("floor 1 of Crescent Bay Mall -> floor1.png"), output);
    java.awt.image.BufferedImage png = ImageIO.read(work.resolve("floor1.png").toFile());
    assertEquals(1280, png.getWidth());
    assertEquals(960, png.getHeight());
    int corner = png.getRGB(0, 0), drawn = 0;
    for (int y = 0; y < 960; y += 8) {
      for (int x = 0; x < 1280; x += 8) drawn += png.getRGB(x, y) != corner ? 1 : 0;
    }
    assertTrue(drawn > 1280 * 960 / 64 / 4, "the floor fills the picture: " + drawn);
  }

  // The commands the page prints name the jar of this release.
  @Test
  void theCommandsNameThisReleasesJar() throws Exception {
    String jar = sdkJar().getFileName().toString();
    String page = TestApp.text("docs/sdk.md");
    assertTrue(page.contains("javac -cp out/sdk/" + jar + " QuickStart.java"), jar);
    assertTrue(page.contains("java -cp out/sdk/" + jar + ":. QuickStart out/sdk"), jar);
  }

  // The tour's blocks are fragments: each becomes the body of a method that
  // has a map at hand.
  @Test
  void everyOtherBlockCompilesAgainstTheJar() throws Exception {
    List<String> blocks = javaBlocks();
    assertFalse(blocks.size() < 2, "the tour has code");
    Path work = TestApp.tempFolder("sdk-blocks");
    List<Path> sources = new ArrayList<>();
    for (int i = 1; i < blocks.size(); i++) {
      Path source = work.resolve("Block" + i + ".java");
      Files.writeString(source, "import com.orvo.indoormap.*;\nimport java.nio.file.Path;\n"
          + "import java.util.List;\n\nclass Block" + i + " {\n"
          + "  static void run(IndoorMap map) throws Exception {\n" + blocks.get(i) + "  }\n}\n",
          StandardCharsets.UTF_8);
      sources.add(source);
    }
    assertEquals("", compile(work, sources.toArray(new Path[0])));
  }
}
