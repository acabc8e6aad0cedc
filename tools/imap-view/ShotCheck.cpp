// imap-view-shot-check: measures screenshots of imap-view for its scripted
// test (tests/tools/imap-view-xvfb.sh), printing one "key=value" line that
// the script compares: how much of a picture is background, how far one
// picture is shifted against another, whether one is the other zoomed about
// a point, how many pixels have a colour.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PngImage.h"

namespace {

const char kUsage[] =
    "usage: imap-view-shot-check COMMAND PNG...\n"
    "\n"
    "  stats A                   colours=N background=F: distinct colours, and the\n"
    "                            fraction of pixels equal to the top-left pixel\n"
    "  diff A B                  differ=F: fraction of pixels with a channel more\n"
    "                            than 16 apart\n"
    "  shift A B                 dx=.. dy=.. error=..: the shift that best carries A\n"
    "                            onto B (B(x + dx, y + dy) = A(x, y)), within 240 px\n"
    "  zoom A B X Y F            zoomed=E unzoomed=E: mean difference of B against A\n"
    "                            scaled by F about (X, Y), and against A unscaled\n"
    "  colour A RRGGBB TOL [X Y W H]\n"
    "                            count=N fraction=F: pixels (in the box) whose every\n"
    "                            channel is within TOL of the colour\n"
    "  pixel A X Y               rgb=R,G,B\n"
    "exit codes: 0 measured, 2 bad command line, 3 a PNG could not be read.\n";

bool load(const char* path, imgl::Image* image) {
  std::string error;
  if (imgl::readPng(path, image, &error)) return true;
  // Errors go to standard error, so standard output carries results only.
  fprintf(stderr, "imap-view-shot-check: %s: %s\n", path, error.c_str());
  return false;
}

// Weights 3, 6 and 1 out of 10 approximate brightness and keep the result within 0 to 255: white
// gives 255, pure red 76.
int grey(const imgl::Image& im, int x, int y) {
  const unsigned char* p = im.at(x, y);
  return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
}

// Grey image shrunk by `f` (box average), for a coarse search.
std::vector<int> shrink(const imgl::Image& im, int f, int* w, int* h) {
  *w = im.width / f;
  *h = im.height / f;
  // Columns and rows that do not fill a whole box are dropped: a width of 1003 at f=8 gives 125
  // boxes and leaves out 3 columns. With f=1 this is a plain grey copy, which the fine search in
  // shift uses.
  std::vector<int> out(static_cast<size_t>(*w) * *h);
  for (int y = 0; y < *h; y++) {
    for (int x = 0; x < *w; x++) {
      int sum = 0;
      for (int j = 0; j < f; j++) {
        for (int i = 0; i < f; i++) sum += grey(im, x * f + i, y * f + j);
      }
      out[static_cast<size_t>(y) * *w + x] = sum / (f * f);
    }
  }
  return out;
}

// Mean absolute difference of b(x + dx, y + dy) against a(x, y) over the
// overlap; huge when the overlap is under half the picture.
double shiftError(const std::vector<int>& a, const std::vector<int>& b, int w, int h, int dx,
                  int dy) {
  long sum = 0;
  long n = 0;
  for (int y = 0; y < h; y++) {
    int by = y + dy;
    if (by < 0 || by >= h) continue;
    for (int x = 0; x < w; x++) {
      int bx = x + dx;
      if (bx < 0 || bx >= w) continue;
      sum += std::abs(a[static_cast<size_t>(y) * w + x] - b[static_cast<size_t>(by) * w + bx]);
      n++;
    }
  }
  // A narrow overlap could match well by chance, so it is ruled out. In a picture 400 wide, dx=240
  // leaves 160 columns, under half, and returns 1e9.
  return n * 2 < static_cast<long>(w) * h ? 1e9 : static_cast<double>(sum) / n;
}

// Searches in two passes to save time. The coarse one tries 61 x 61 shifts on pictures with a 64th
// of the pixels, the fine one 17 x 17 at full size; a single full-size pass over 240 pixels each
// way would need 481 x 481. Both pictures must have the same size, which main checks.
int shift(const imgl::Image& a, const imgl::Image& b) {
  const int f = 8;
  int w = 0;
  int h = 0;
  std::vector<int> sa = shrink(a, f, &w, &h);
  std::vector<int> sb = shrink(b, f, &w, &h);
  int best[2] = {0, 0};
  double bestError = 1e18;
  const int reach = 240 / f;
  for (int dy = -reach; dy <= reach; dy++) {
    for (int dx = -reach; dx <= reach; dx++) {
      double e = shiftError(sa, sb, w, h, dx, dy);
      // Only a strictly smaller error replaces the best, so among equal ones the first tried wins:
      // the lowest dy, then the lowest dx.
      if (e < bestError) {
        bestError = e;
        best[0] = dx * f;
        best[1] = dy * f;
      }
    }
  }
  // Refine at full size around the coarse answer.
  std::vector<int> fa = shrink(a, 1, &w, &h);
  std::vector<int> fb = shrink(b, 1, &w, &h);
  int coarse[2] = {best[0], best[1]};
  bestError = 1e18;
  // One coarse step is 8 pixels, so 8 pixels either way cover the gap to the neighbouring coarse
  // answers.
  for (int dy = coarse[1] - f; dy <= coarse[1] + f; dy++) {
    for (int dx = coarse[0] - f; dx <= coarse[0] + f; dx++) {
      double e = shiftError(fa, fb, w, h, dx, dy);
      if (e < bestError) {
        bestError = e;
        best[0] = dx;
        best[1] = dy;
      }
    }
  }
  printf("dx=%d dy=%d error=%.2f\n", best[0], best[1], bestError);
  return 0;
}

double zoomError(const imgl::Image& a, const imgl::Image& b, double cx, double cy, double f) {
  long sum = 0;
  long n = 0;
  for (int y = 0; y < b.height; y++) {
    for (int x = 0; x < b.width; x++) {
      // Works backwards, from each pixel of B to the place in A it would come from, so an
      // enlargement leaves no holes. About cx=100 with f=2, x=140 in B is compared with x=120 in
      // A. Places outside A are skipped, and f=1 compares the pictures unscaled.
      int ax = static_cast<int>(std::lround(cx + (x - cx) / f));
      int ay = static_cast<int>(std::lround(cy + (y - cy) / f));
      if (ax < 0 || ay < 0 || ax >= a.width || ay >= a.height) continue;
      sum += std::abs(grey(a, ax, ay) - grey(b, x, y));
      n++;
    }
  }
  return n == 0 ? 1e9 : static_cast<double>(sum) / n;
}

// The limit is inclusive: a channel of 0x80 with tolerance 8 accepts 120 to 136. Alpha is not
// looked at.
bool near(const unsigned char* p, unsigned rgb, int tol) {
  return std::abs(p[0] - static_cast<int>((rgb >> 16) & 0xFF)) <= tol &&
         std::abs(p[1] - static_cast<int>((rgb >> 8) & 0xFF)) <= tol &&
         std::abs(p[2] - static_cast<int>(rgb & 0xFF)) <= tol;
}

int colour(const imgl::Image& a, unsigned rgb, int tol, int x0, int y0, int w, int h) {
  long count = 0;
  long all = 0;
  for (int y = y0; y < y0 + h; y++) {
    for (int x = x0; x < x0 + w; x++) {
      // Parts of the box outside the picture count neither as matches nor in the total, so the
      // fraction refers to the visible part; a box wholly outside gives 0.
      if (x < 0 || y < 0 || x >= a.width || y >= a.height) continue;
      all++;
      if (near(a.at(x, y), rgb, tol)) count++;
    }
  }
  printf("count=%ld fraction=%.4f\n", count, all == 0 ? 0.0 : static_cast<double>(count) / all);
  return 0;
}

int stats(const imgl::Image& a) {
  // One flag per 24-bit colour, so each pixel needs a single lookup however many colours there
  // are. Alpha does not make a colour distinct.
  std::vector<bool> seen(1 << 24);
  long colours = 0;
  long background = 0;
  const unsigned char* corner = a.at(0, 0);
  for (int y = 0; y < a.height; y++) {
    for (int x = 0; x < a.width; x++) {
      const unsigned char* p = a.at(x, y);
      unsigned key = (p[0] << 16) | (p[1] << 8) | p[2];
      if (!seen[key]) {
        seen[key] = true;
        colours++;
      }
      if (p[0] == corner[0] && p[1] == corner[1] && p[2] == corner[2]) background++;
    }
  }
  printf("colours=%ld background=%.4f\n", colours,
         static_cast<double>(background) / (static_cast<double>(a.width) * a.height));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    // A lone --help prints to standard output and exits with 0; too few arguments otherwise print
    // to standard error and exit with 2.
    fputs(kUsage, argc == 2 && std::string(argv[1]) == "--help" ? stdout : stderr);
    return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 2;
  }
  std::string command = argv[1];
  imgl::Image a;
  imgl::Image b;
  // The first picture is read before the command is looked at, so an unreadable one exits with 3
  // even if the command is unknown.
  if (!load(argv[2], &a)) return 3;
  if (command == "stats" && argc == 3) return stats(a);
  if (command == "pixel" && argc == 5) {
    int x = atoi(argv[3]);
    int y = atoi(argv[4]);
    if (x < 0 || y < 0 || x >= a.width || y >= a.height) return 2;
    const unsigned char* p = a.at(x, y);
    printf("rgb=%d,%d,%d\n", p[0], p[1], p[2]);
    return 0;
  }
  if (command == "colour" && (argc == 5 || argc == 9)) {
    // Read as hexadecimal: FF8000 means red 255, green 128, blue 0.
    unsigned rgb = static_cast<unsigned>(strtoul(argv[3], nullptr, 16));
    int tol = atoi(argv[4]);
    if (argc == 5) return colour(a, rgb, tol, 0, 0, a.width, a.height);
    return colour(a, rgb, tol, atoi(argv[5]), atoi(argv[6]), atoi(argv[7]), atoi(argv[8]));
  }
  // From here on the commands take two pictures. The count is tested first so that argv[3] is only
  // read if given, and again to tell a bad command line (2) from an unreadable picture (3).
  if (argc < 4 || !load(argv[3], &b)) return argc < 4 ? 2 : 3;
  // The shift search indexes both pictures with one width and height, so unequal sizes must stop
  // here.
  if (a.width != b.width || a.height != b.height) {
    fprintf(stderr, "imap-view-shot-check: the pictures differ in size\n");
    return 2;
  }
  if (command == "diff" && argc == 4) {
    imgl::ImageDiff d = imgl::compareImages(b, a, 16, nullptr);
    printf("differ=%.4f\n", d.fraction);
    return 0;
  }
  if (command == "shift" && argc == 4) return shift(a, b);
  if (command == "zoom" && argc == 7) {
    double x = atof(argv[4]);
    double y = atof(argv[5]);
    double f = atof(argv[6]);
    // zoomError divides by the factor, so zero is refused, and a negative one would mirror the
    // picture.
    if (f <= 0) return 2;
    // Both numbers use the same measure, so if B really is A zoomed by F about the point, the
    // first should be clearly the smaller.
    printf("zoomed=%.2f unzoomed=%.2f\n", zoomError(a, b, x, y, f), zoomError(a, b, x, y, 1.0));
    return 0;
  }
  fputs(kUsage, stderr);
  return 2;
}
