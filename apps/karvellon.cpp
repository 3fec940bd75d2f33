// The title screen in a window. The window host is not built yet.
#include <cstdio>

int main() {
  std::fputs("karvellon: no window host yet; record the show with karvellon-capture\n", stderr);
  return 1;
}
