package com.orvo.indoormap;

import com.orvo.api.im.util.IMSearchResult;

/**
 * One hit of a search. {@link #score} depends on the search: for name
 * searches it is the rank (smaller is better; hits come best first within
 * each floor, floors in ascending order), for the searches near a place it
 * is the distance in metres on the ground (nearest first).
 */
public final class SearchHit {
  /** The place's identifier, the one taps, selection and routes use. */
  public final String id;
  /** Its name, English and Chinese as the building holds it. */
  public final String name;
  /** The building's and floor's names, as the index holds them. */
  public final String address;
  /** The floor number. */
  public final int floor;
  /** The rank (name searches, smaller is better) or the distance in metres (searches near a place). */
  public final double score;
  /** The place's type code (as jniGetAllSearchType lists them). */
  public final String type;
  /** The place's category code ("601" for toilets). */
  public final String category;

  SearchHit(IMSearchResult r) {
    this.id = r.sourceId == null ? "" : r.sourceId;
    this.name = r.name == null ? "" : r.name;
    this.address = r.address == null ? "" : r.address;
    this.floor = r.floor;
    this.score = r.score;
    this.type = r.type == null ? "" : r.type;
    this.category = r.category == null ? "" : r.category;
  }

  /** Its name, identifier and floor, for logs. */
  @Override
  public String toString() {
    return name + " (" + id + ", floor " + floor + ")";
  }
}
