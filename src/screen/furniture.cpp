#include "screen/furniture.h"

#include <initializer_list>
#include <string>

namespace cheatfolio {

namespace {

constexpr std::uint8_t kTopLeft = 201;
constexpr std::uint8_t kHorizontal = 205;
constexpr std::uint8_t kTopRight = 187;
constexpr std::uint8_t kVertical = 186;
constexpr std::uint8_t kBottomLeft = 200;
constexpr std::uint8_t kBottomRight = 188;

constexpr int kCueToneMilliseconds = 100;
constexpr std::uint8_t kHiddenCursorBit = 0x20;
constexpr std::uint8_t kCursorStartMask = 0x1F;

std::string FrameRow(std::uint8_t left, std::uint8_t middle, std::uint8_t right, int innerWidth) {
  std::string row(1, static_cast<char>(left));
  row.append(static_cast<std::size_t>(innerWidth), static_cast<char>(middle));
  row += static_cast<char>(right);
  return row;
}

void PlayCue(Console& console, std::initializer_list<int> tones) {
  for (const int hertz : tones) {
    console.Tone(hertz);
    console.Pause(kCueToneMilliseconds);
  }
  console.Silence();
}

// The row below a frame, columns x1 to x2, blank on black in the text colour in force, then the
// status line.
void RowBelowFrame(Console& console, int x1, int x2, int row) {
  console.SetWindow(x1, row, x2, row);
  console.SetBackground(colour::kBlack);
  console.ClearWindow();
  StatusLine(console);
}

}  // namespace

void DrawFrame(Console& console, int x1, int y1, int x2, int y2) {
  // A frame needs two corners a row and a column apart and a spare row below it; any other is
  // not drawn at all rather than drawn into whatever window happens to be set.
  if (x1 < 1 || y1 < 1 || x1 >= x2 || y1 >= y2 || x2 > kScreenColumns || y2 >= kScreenRows) return;
  const int innerWidth = x2 - x1 - 1;
  const int innerHeight = y2 - y1 - 1;
  // The window reaches one row below the frame, so that the wrap after the bottom-right corner
  // lands on that row instead of scrolling the frame up.
  console.SetWindow(x1, y1, x2, y2 + 1);
  console.ClearWindow();
  console.WriteText(FrameRow(kTopLeft, kHorizontal, kTopRight, innerWidth));
  for (int row = 0; row < innerHeight; ++row) {
    console.WriteText(FrameRow(kVertical, ' ', kVertical, innerWidth));
  }
  console.WriteText(FrameRow(kBottomLeft, kHorizontal, kBottomRight, innerWidth));
  RowBelowFrame(console, x1, x2, y2 + 1);
  console.SetWindow(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
}

void StatusLine(Console& console) {
  console.SetWindow(2, kKeyCellRow, kScreenColumns, kKeyCellRow);
  console.SetTextColour(colour::kBlack);
  console.SetBackground(colour::kLightGrey);
  console.WriteText(kStatusText);
}

void FullWindow(Console& console) { console.SetWindow(1, 1, kScreenColumns, kScreenRows); }

namespace {

// A frame of white lines on blue whose inside is left yellow on blue; `cue`, when given, sounds
// after the colours are set and before the frame is drawn.
void BlueFrame(Console& console, int x1, int y1, int x2, int y2, void (*cue)(Console&) = nullptr) {
  console.SetTextColour(colour::kWhite);
  console.SetBackground(colour::kBlue);
  if (cue != nullptr) cue(console);
  DrawFrame(console, x1, y1, x2, y2);
  console.SetTextColour(colour::kYellow);
  console.SetBackground(colour::kBlue);
}

}  // namespace

void WorkFrame(Console& console) { BlueFrame(console, 1, 1, 80, 24); }

void WorkFrameStatusRow(Console& console) {
  console.SetTextColour(colour::kWhite);  // the colour the work frame's lines are drawn in
  RowBelowFrame(console, 1, kScreenColumns, kKeyCellRow);
}
void MessageBox(Console& console) { BlueFrame(console, 5, 10, 75, 15); }
void FanfareBox(Console& console) { BlueFrame(console, 20, 10, 60, 12, CueFanfare); }

void KeyCell(Console& console) {
  console.SetWindow(kKeyCellColumn, kKeyCellRow, kKeyCellColumn, kKeyCellRow);
}

std::uint8_t KeyCellWait(Console& console) {
  KeyCell(console);
  console.SetTextColour(colour::kBlack);
  console.SetBackground(colour::kBlack);
  console.ClearWindow();
  return console.GetKey();
}

std::uint8_t ShortKeyCellWait(Console& console) {
  KeyCell(console);
  return console.GetKey();
}

void AwaitKey(Console& console) {
  if (KeyCellWait(console) == 0) console.GetKey();
  FullWindow(console);
  WorkFrame(console);
}

std::uint8_t GetWholeKey(Console& console) {
  const std::uint8_t key = console.GetKey();
  if (key == 0) console.GetKey();
  return key;
}

void StartScreen(Console& console) {
  console.SetTextColour(colour::kYellow);
  console.SetBackground(colour::kBlue);
  CueStart(console);
  console.SetTextColour(colour::kYellow);
  console.SetBackground(colour::kBlue);
  FullWindow(console);
  console.ClearWindow();
}

void ResetScreen(Console& console) {
  console.SetBackground(colour::kBlack);
  console.SetTextColour(colour::kLightGrey);
  FullWindow(console);
  console.ClearWindow();
}

void HideCursor(Console& console) {
  CursorShape shape = console.ReadCursorShape();
  shape.start = static_cast<std::uint8_t>(shape.start | kHiddenCursorBit);
  console.WriteCursorShape(shape);
}

void ShowCursor(Console& console) {
  CursorShape shape = console.ReadCursorShape();
  shape.start = static_cast<std::uint8_t>(shape.start & kCursorStartMask);
  console.WriteCursorShape(shape);
}

void CueBeep(Console& console) { PlayCue(console, {440}); }
void CueFanfare(Console& console) { PlayCue(console, {256, 440, 512, 880}); }
void CueStart(Console& console) { PlayCue(console, {256, 512}); }
void CueExit(Console& console) { PlayCue(console, {512, 256}); }

}  // namespace cheatfolio
