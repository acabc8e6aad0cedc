package com.orvo.host;

/**
 * Loads the engine library into a JVM whose class path lacks the host class
 * the library registers its natives with. Exit status 3 when the load is
 * refused with UnsatisfiedLinkError, 0 when it is accepted.
 */
public final class BareLoadProbe {
  private BareLoadProbe() {}

  public static void main(String[] args) {
    try {
      System.load(args[0]);
    } catch (UnsatisfiedLinkError e) {
      System.out.println("refused: " + e.getMessage());
      System.exit(3);
    }
    System.out.println("loaded");
  }
}
