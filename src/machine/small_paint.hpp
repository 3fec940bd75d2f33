// A flood paint of a small region worked out on bit masks before a pixel is written: each row
// of a 64 x 64 window round the seed is read once into masks of its open and its paint-coloured
// pixels, and the paint's queue of rows runs on those, entry by entry in the order the surface's
// own paint takes them, so the picture and the pixel count come out the same. A region that
// reaches the window's edge (where the picture's edge is not) is not traced; the caller paints
// it the general way, as it does when a sync point falls within the paint (a viewer would see
// the rows appear one by one).
//
// What a trace comes to depends only on the masks of the rows it read and on where the seed
// and the picture's edges lie in the window, so the last few traces are kept: a paint whose
// rows read the same as one of them (the tour's marker, drawn again and again over a box of one
// colour) writes what that one wrote without tracing again.
#pragma once

#include <cstdint>

namespace karvellon {

class SmallPaint {
 public:
  static constexpr int kColumns = 64;
  static constexpr int kRows = 64;
  // Entries queued over the whole paint, at most. A surface whose queue holds fewer does not
  // use this (its own paint would run out of memory first).
  static constexpr int kQueueCapacity = 512;

  SmallPaint() {}  // the masks and the queue are written before they are read

  // Works out the paint from the open seed (x, y) of the 640 x 480 picture; false when the
  // region does not fit the window or the queue.
  bool Trace(const uint8_t* pixels, int x, int y, uint8_t paint, uint8_t border);
  // The pixels the traced paint writes, each as often as a run writes it.
  int64_t Written() const { return records_[current_].writtenCount; }
  // Writes what the traced paint painted.
  void Apply(uint8_t* pixels, uint8_t paint) const;

 private:
  static constexpr int kRemembered = 4;
  static constexpr int kRecords = kRemembered + 1;  // and a spare for the next trace

  struct Masks {
    uint64_t open;     // not the border colour, nor a window edge inside the picture
    uint64_t painted;  // the paint colour, before or since the paint's runs
    uint64_t written;  // written by a run
    uint64_t seen;     // looked at by the trace
    uint64_t escapes;  // the window's edges inside the picture, where open
  };
  struct Entry {
    int y, first, length, direction;  // in the window's rows and columns
  };
  // Sixteen pixels of a row that a trace looked at or wrote: which of them it saw (whether
  // open or not), which of those were open (window edges included), which it wrote, which of
  // those had the paint colour, and the written ones as a byte mask.
  struct Piece {
    int offset;  // from the window's first pixel
    uint16_t seen, open, written, painted;
    uint8_t mask[16];
  };
  // A finished trace: where it stood, and its pieces (the seed row's first, then the rows in
  // the order read).
  struct Record {
    bool kept = false;
    int seedColumn, seedRow;
    int left, top;  // of the window, when it touches the picture's edges (else -1)
    int pieces;
    Piece piece[kRows * kColumns / 16];
    int64_t writtenCount;
  };

  bool Recall(const uint8_t* window, int seedColumn, int seedRow, int edgeLeft, int edgeTop,
              uint8_t paint, uint8_t border);
  bool Work(const uint8_t* window, Record& record, uint8_t paint, uint8_t border);

  int left_ = 0;  // the window's first column and row in the picture
  int top_ = 0;
  int current_ = 0;  // the record Written and Apply use
  int spare_ = 0;    // the record a new trace goes to
  Record records_[kRecords];
  Masks rows_[kRows];
  Entry queue_[kQueueCapacity];
};

}  // namespace karvellon
