// Small fixed-size vectors of the engine. Positions are IMVector3X<double>
// (x east, y north, z floor or height); envelopes are IMVector4X<double>
// ordered left (min x), top (max y), right (max x), bottom (min y); screen
// rectangles are IMVector4X<float>.
#pragma once

namespace IndoorMap {

template <typename T>
struct IMVector2X {
  T x;
  T y;

  IMVector2X() : x(0), y(0) {}
  IMVector2X(T ax, T ay) : x(ax), y(ay) {}
};

template <typename T>
struct IMVector3X {
  T x;
  T y;
  T z;

  IMVector3X() : x(0), y(0), z(0) {}
  IMVector3X(T ax, T ay, T az) : x(ax), y(ay), z(az) {}
};

// The four components double as the sides of an envelope, so code that
// handles boxes reads r.left / r.top / r.right / r.bottom.
template <typename T>
struct IMVector4X {
  union {
    struct {
      T x;
      T y;
      T z;
      T w;
    };
    struct {
      T left;
      T top;
      T right;
      T bottom;
    };
  };

  IMVector4X() : x(0), y(0), z(0), w(0) {}
  IMVector4X(T ax, T ay, T az, T aw) : x(ax), y(ay), z(az), w(aw) {}
};

}  // namespace IndoorMap
