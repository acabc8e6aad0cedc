package com.orvo.indoormap;

/** What a tap on the map hit. */
public final class Tap {
  /** What lies under the finger. */
  public enum Kind {
    /** Nothing: the floor's ground, or outside the building. */
    NOTHING,
    /** A shop, facility or other feature of the building (or an extension object). */
    PLACE,
    /** One of the app's image markers ({@link IndoorMap#addMarker}). */
    MARKER
  }

  /** What was hit. */
  public final Kind kind;
  /** The place's or marker's identifier; "" for nothing. */
  public final String id;
  /** The tap's x in screen pixels, from the left. */
  public final float x;
  /** The tap's y in screen pixels, from the top. */
  public final float y;

  Tap(Kind kind, String id, float x, float y) {
    this.kind = kind;
    this.id = id;
    this.x = x;
    this.y = y;
  }

  /** True when the tap hit a place or marker. */
  public boolean hit() {
    return kind != Kind.NOTHING;
  }

  /** What was hit, for logs. */
  @Override
  public String toString() {
    return kind == Kind.NOTHING ? "nothing" : kind.name().toLowerCase() + " " + id;
  }
}
