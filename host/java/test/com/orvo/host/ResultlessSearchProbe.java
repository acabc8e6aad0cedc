package com.orvo.host;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * An app that ships IMJniWrapper but not IMSearchResult: the library loads, a
 * search without hits answers its empty list, and a search with hits throws
 * NoClassDefFoundError when the native returns. Prints what happened.
 */
public final class ResultlessSearchProbe {
  private ResultlessSearchProbe() {}

  public static void main(String[] args) throws Exception {
    System.load(args[0]);
    IMJniWrapper.jniParseBuildingData(Files.readAllBytes(Path.of(args[1])), true);
    IMJniWrapper.jniSetupBuildingSearch();
    System.out.println("no hits: " + IMJniWrapper.jniSearchByName("zzzz", 0).size());
    try {
      IMJniWrapper.jniSearchByName("coffee", 0);
      System.out.println("hits without the result class: no exception");
    } catch (NoClassDefFoundError e) {
      System.out.println("hits without the result class: " + e.getClass().getSimpleName() + " "
          + e.getMessage());
    }
  }
}
