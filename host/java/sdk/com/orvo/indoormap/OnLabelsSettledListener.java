package com.orvo.indoormap;

/**
 * Told when the labels settled: the camera rests and every label the engine
 * placed has its text, so the picture stays as it is until something else
 * changes it (what a screenshot or a test waits for). Told once per change:
 * after the next gesture, load or selection it is told again. Called on the
 * GL thread, right after the frame; keep it short.
 */
@FunctionalInterface
public interface OnLabelsSettledListener {
  /** @param labelsDrawn the number of labels the frame drew */
  void onLabelsSettled(int labelsDrawn);
}
