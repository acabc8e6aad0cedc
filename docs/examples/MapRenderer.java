package com.orvo.docs;

import com.orvo.api.im.mapcore.IMJniWrapper;

/**
 * The GL thread's side of a map view, shaped like an Android
 * GLSurfaceView.Renderer: every method here runs on the thread that owns the
 * GL context.
 */
public final class MapRenderer {
  private final LabelTexts labels = new LabelTexts();
  private final int[] textRequests = new int[4096];

  /** The surface was created or resized. */
  public void onSurfaceChanged(int width, int height) {
    IMJniWrapper.jniSurfaceChanged(width, height);
    // With a floor on screen the engine rebuilt it for the new size.
    if (IMJniWrapper.jniGetCurrentFloorNo() != 0) {
      labels.floorLoaded();
    }
  }

  /** Shows a cached building; floor 0 means its default floor. 0 on success. */
  public int showBuilding(String buildingId, int floor) {
    int rc = IMJniWrapper.jniLoadBuildingData(buildingId, floor);
    if (rc == 0) {
      labels.floorLoaded();
    }
    return rc;
  }

  /** Shows another floor of the building on screen, keeping the view. */
  public int switchFloor(int floor) {
    int rc = IMJniWrapper.jniSwitchFloor(floor);
    if (rc == 0) {
      labels.floorLoaded();
    }
    return rc;
  }

  /** One frame; returns how many label texts the engine asked for. */
  public int onDrawFrame() {
    IMJniWrapper.jniOperateBeforDraw();
    int requested = IMJniWrapper.jniDrawFrame(textRequests);
    if (requested > 0) {
      labels.deliver(textRequests, requested);
    }
    return requested;
  }

  /**
   * Frames until the camera has arrived where gestures sent it and every
   * label placed has its text: what an app drawing on demand waits for.
   */
  public int drawUntilStill(int maxFrames) {
    int frames = 0;
    boolean still;
    do {
      int requested = onDrawFrame();
      frames++;
      still = requested == 0 && IMJniWrapper.jniGetAnimationDistance() == 0;
    } while (!still && frames < maxFrames);
    return frames;
  }
}
