/**
 * The host classes the engine library binds to: {@link
 * com.orvo.api.im.mapcore.IMJniWrapper} with its 92 natives (the library
 * refuses to load without it), and the optional classes whose natives the
 * library registers only when they are on the class path (route planner,
 * frame statistics, cache status, version, scrambling key, style status).
 * Each native says its thread, its units and what it answers on success and
 * on each failure.
 */
package com.orvo.api.im.mapcore;
