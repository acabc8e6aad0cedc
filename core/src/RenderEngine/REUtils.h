// Tessellation and geometry helpers of the renderer: render vertices from a
// feature's points and style, triangle and line index generators for areas,
// walls, outlines and roads, line ribbons with joins, caps and arrows, and the
// small geometric tests used by hit testing, label placement and the camera.
// Everything is static, works on caller-provided arrays and never throws.
#pragma once

#include <stdint.h>

#include "GLKTypes.h"
#include "IMContainers.h"
#include "IMVectorX.h"
#include "IMVertex.h"

namespace IndoorMap {

class IMFeature;

class REUtils {
 public:
  // ---- Render vertices and index generators --------------------------------
  // Vertex numbers are 16-bit: base + i is truncated to 16 bits.

  // Rings of the feature's n points. mode 0: one ring at z = mHeight with the
  // top colour (returns n). mode > 0: a base ring at z 0 with the side colour,
  // then a top ring at z = mHeight with the top colour (returns 2n).
  // mode < 0: the same rings with the two fill colours exchanged. With n <= 0
  // nothing is written.
  static int vertex(IMFeature* f, IMVertex* v, int base, int mode);
  // One ring at z 0.2 with the top colour; returns n.
  static int vertexFlat(IMFeature* f, IMVertex* v, int base);

  // Ear clipping of a clockwise ring of n vertices (x right, y up) into a
  // triangle list of vertex numbers; returns the number of indices written
  // (n - 2 triangles for a simple ring without degenerate corners, fewer for
  // counter-clockwise or self-intersecting rings, at most 3n - 6).
  static int triangulation(IMVertex* v, int n, unsigned short* out);
  // The same for a ring of either winding: a counter-clockwise ring (positive
  // signed area) is walked backwards from its last vertex, so that the walk
  // sees it clockwise. Outlines of floors, shops and extension areas come
  // either way round; given to `triangulation` counter-clockwise, a concave
  // one would be filled outside its outline.
  static int triangulationAnyWinding(IMVertex* v, int n, unsigned short* out);
  // The triangles a fill draws: those of triangulationAnyWinding, but where
  // the walk dropped a corner whose vertex already was a corner of a
  // triangle (a point left collinear once its neighbours were cut, say), the
  // triangle that later takes the edge past that vertex is split at it, so
  // that no seam of the mesh has a vertex on one side only (a T-junction,
  // which rasterises with pinholes). Triangles elsewhere are the walk's. At
  // most 3n - 6 indices, as the walk alone.
  static int triangulationFill(IMVertex* v, int n, unsigned short* out);
  // Work of this thread's last walk over a ring of more than 128 vertices
  // (its steps, the vertices of whole-ring scans, the boxes and vertices its
  // box tree tested); 0 after a smaller ring. Lets tests see how the work
  // grows with the ring.
  static long long lastTriangulationWork();
  // Two triangles per edge between the base ring v[0..n-1] and the top ring
  // v[n..2n-1]; returns 6n.
  static int triangulationWall(IMVertex* v, int n, unsigned short* out);
  // Closed outline as line segments (i, i+1 mod n); returns 2n.
  static int line(IMVertex* v, int n, unsigned short* out);
  // Vertical edges (i, n+i) between base and top ring; returns 2n.
  static int lineWall(IMVertex* v, int n, unsigned short* out);
  // A ribbon of n vertices in right/left pairs as a triangle list
  // (k, k+1, k+2) for k = 0..n-3; returns 3(n-2), or 0 when n < 4.
  static int triangulationRoadSurface(IMVertex* v, int n, unsigned short* out);
  // Both edges of a ribbon of n/2 pairs as line segments, first the edge of
  // the even vertices, then that of the odd ones; returns 4(n/2 - 1), or 0.
  static int triangulationRoadLine(IMVertex* v, int n, unsigned short* out);

  // z of (b - a) x (c - b): positive for a left turn, negative for a right
  // turn, 0 for collinear points (float differences, double products).
  static float clockWise(const _GLKVector3f* a, const _GLKVector3f* b, const _GLKVector3f* c);
  // p strictly inside the clockwise triangle a, b, c (edges and corners are
  // outside).
  static bool inTriangle(const _GLKVector3f* a, const _GLKVector3f* b, const _GLKVector3f* c,
                         const _GLKVector3f* p);
  // Centroid (factor 0.33333) of the largest triangle of a triangle list;
  // indices are vertex numbers into v. The first of equal maxima wins. With
  // no triangle of positive area the result is the origin.
  static _GLKVector3f getBigestTriangleCenter(int indexCount, IMVertex* v, unsigned short* indices);

  // ---- Line, road and route ribbons ---------------------------------------
  // Polylines are thinned (points closer than 1 m to the last kept one are
  // dropped, the last point always survives) and straightened (inner points
  // on a straight continuation are dropped) before ribbons are built.
  //
  // A join that reverses the line (the two segments point in opposite
  // directions, within about half a degree, so a mitre would be infinitely
  // or absurdly long) is drawn as a line end
  // followed by a line start at that point: routes get a round end there and
  // double back over themselves, roads end flat there and continue on the
  // same cross-section with their sides exchanged. A line that thins to a
  // single point is a dot of the ribbon's half width for routes (round caps
  // of a zero-length line) and writes nothing for roads.

  // Route ribbon of half width halfWidth with rounded joins and round caps,
  // written into ribbon as right0, left0, right1, left1, ... (replacing its
  // content). Returns the centre line along which arrows are laid.
  static tessaryn_indoor::vector<_GLKVector3f> trianglizeLine(
      const IMVector3X<double>* points, int n, tessaryn_indoor::vector<_GLKVector3f>& ribbon,
      float halfWidth);
  // Appends arrow quads of side halfWidth (four corners each) along the
  // centre line, one every `spacing` metres, the first `spacing` from the start.
  static void layRouteArrows(const tessaryn_indoor::vector<_GLKVector3f>& centre, float halfWidth,
                             float spacing, tessaryn_indoor::vector<_GLKVector3f>& arrows);
  // Route ribbon of half width width * scale and its arrows, one quad of four
  // corners every scale * 40 m along the centre line. With n < 2 the ribbon is
  // left as it was and no arrow is written.
  static void triangleRouteData(const IMVector3X<double>* points, int n,
                                tessaryn_indoor::vector<_GLKVector3f>& ribbon,
                                tessaryn_indoor::vector<_GLKVector3f>& arrows, float width,
                                float scale);
  // Road ribbon with mitred joins of half width mStyle.mLineSize: K right/left
  // cross-section pairs as 2K vertices, then the same 2K vertices again (one
  // copy for the surface, one for the edge lines). Returns 4K, at most 4n.
  static int vertexRoadLine(IMFeature* f, IMVertex* v, int base);
  // Arc around centre from `from` towards `to` the short way round: `from`
  // itself, then four points at quarter steps, the end point excluded. When
  // from and to lie in the same direction the result is `from` alone.
  static tessaryn_indoor::vector<_GLKVector3f> getInterPolatePts(_GLKVector3f centre,
                                                                 _GLKVector3f from,
                                                                 _GLKVector3f to);
  // Half-circle cap around centre from `from` to `to` in eighth steps, both
  // ends included (9 points), bulging towards dir. For arcs shorter than a
  // half turn the steps continue a little past `to` (at most to twice the
  // sweep); when from and to lie in the same direction the result is one point.
  static tessaryn_indoor::vector<_GLKVector3f> getInterPolatePtsWithDir(_GLKVector3f centre,
                                                                        _GLKVector3f from,
                                                                        _GLKVector3f to,
                                                                        _GLKVector3f dir);

  // ---- Geometric helpers --------------------------------------------------
  // Screen boxes are (min x, min y, max x, max y) unless stated otherwise.

  // Distance from P to the segment AB (to A when the segment has no length).
  static float pointLineDistance(float px, float py, float ax, float ay, float bx, float by);
  // True when P is closer than width to some segment of the polyline.
  static bool pointInLine(float px, float py, const IMVector3X<double>* pts, int n, float width);
  // Even-odd crossing test of (x, y) against the polygon of n points.
  static bool pointInPoly(const IMVector3X<double>* pts, int n, float x, float y);
  // True when (x, y) lies inside or on the quadrilateral quad[0..3].
  static bool isContainInRect(const IMVector3X<double>* quad, float x, float y);
  // Minimum-area rectangle enclosing the n points, aligned with one of the
  // polygon's edges; corners go to rect[0..3]; returns its area. Edges of no
  // length are skipped; when every point is the same the rectangle shrinks
  // to it (area 0); with n <= 0 rect is left as it is and 0 returned.
  // O(n log n): the extents come from the convex hull by rotating calipers.
  static float MinAreaRec(const IMVector3X<double>* pts, int n, IMVector3X<double>* rect);
  // Appends rows x cols cells of rect (four corners each, row-major).
  static void SplitRect(const IMVector3X<double>* rect, int rows, int cols,
                        tessaryn_indoor::vector<IMVector3X<double> >& out);
  // The point of the polygon of n points farthest from its outline (its pole
  // of inaccessibility), found to within `precision` by subdividing cells of
  // its bounding box; a label centred there has the most room on every side.
  // Returns false (and leaves `out`) for fewer than three points or an
  // outline without area.
  static bool poleOfInaccessibility(const IMVector3X<double>* pts, int n, double precision,
                                    IMVector2X<double>& out);
  // True when the box (left, bottom, width, height) lies inside the polygon
  // of n (x, y) float pairs with no part of the outline crossing it.
  static bool boxInsidePolygon(_GLKVector4f box, const float* xy, int n);
  // Union of two boxes.
  static _GLKVector4f combinBoxs(_GLKVector4f a, _GLKVector4f b);
  // Bounding box of vertices 0, 1, 2 and 5 of a six-vertex (x, y, z) label
  // quad; an empty (inverted) box for a null pointer.
  static _GLKVector4f combinBoxs(const float* quadVertices);
  // True when the boxes overlap or touch.
  static bool isTwoRectCollision(_GLKVector4f a, _GLKVector4f b);
  // r = (x, y, width, height) in view-centred coordinates: true when it lies
  // entirely outside a view of viewWidth x viewHeight.
  static bool outOfView(_GLKVector4f r, float viewWidth, float viewHeight);
  // A view-centred box (y up) in top-left screen coordinates (y down).
  static _GLKVector4f translateCoords(_GLKVector4f box, float viewWidth, float viewHeight);
  // Corners of the view-centred r = (x, y, width, height) in top-left screen
  // coordinates: top-left, top-right, bottom-right, bottom-left (8 floats).
  static void getCollisionBox(float* out, _GLKVector4f r, float viewWidth, float viewHeight);
  // Six (x, y, z) vertices (two triangles) of a width x height rectangle
  // centred at (x + offsetX, y + offsetY), turned by angle radians;
  // flag true lists the corners turned by half a turn (texture upside down).
  static void getRotatedRectPoint(float x, float y, float offsetX, float offsetY, float angle,
                                  float width, float height, float* out, float z, bool flag);
  // Number of UTF-8 characters; stray bytes count as one character each.
  static int getUTF8StringTextNum(const char* text);
  // Copies n bytes in reverse order (big-endian values on a little-endian host).
  static void bigEndianMemcpy(void* dst, const void* src, int n);
  // Colour from hexadecimal text laid out 0xAARRGGBB.
  static _GLKVector4f MakeColorFromString(tessaryn_indoor::string text);
  // Floor number carried by a feature identifier: two digits seven and six
  // places from the end, negative unless the character eight places from the
  // end is '1'. 0 for identifiers of eight characters or fewer.
  static int getFeaturefloorIdxFromID(tessaryn_indoor::string id);
  // Wall-clock seconds with microsecond resolution.
  static double getTime();
  // v truncated towards zero as an int, for screen positions and sizes that
  // a hostile host or a degenerate camera can push beyond int's range: the
  // nearest end of the range there, 0 for a value that is not a number.
  static int clampToInt(double v);
};

}  // namespace IndoorMap
