/**
 * The indoor map SDK: one object, {@link com.orvo.indoormap.IndoorMap}, over
 * the engine's natives. It keeps the GL thread's rules ({@link
 * com.orvo.indoormap.GlQueue}), loads buildings with a result that says why
 * one failed ({@link com.orvo.indoormap.LoadResult}), answers with objects
 * (buildings, floors, places, search hits, taps, routes), tells listeners of
 * selections, floor changes and settled labels, paints label texts and icons
 * through {@link com.orvo.indoormap.LabelPainter} and
 * {@link com.orvo.indoormap.IconSet} (Java2D implementations for the desktop),
 * and renders offscreen into images. docs/sdk.md starts with a program that
 * runs.
 */
package com.orvo.indoormap;
