// Draws screens of cheatfolio into SVG pictures for the README: the game list, the information
// screen and the page editor, each reached by keys on the sample collection and drawn from the
// headless console's cells in the PC's 16 colours, every character as the terminal shows it.
// Usage: draw_screens SAMPLE_FOLDER OUTPUT_FOLDER
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "codepage/cp437.h"
#include "session/standard_output.h"
#include "screen/headless_terminal.h"
#include "screen/pc_keys.h"

namespace {

using cheatfolio::KeyEvent;
using cheatfolio::kScreenColumns;
using cheatfolio::kScreenRows;
using cheatfolio::ScreenImage;

// The colours of the PC's text modes, by colour number.
constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// One cell in pixels, and the text's size and baseline within it.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;
constexpr int kFontSize = 15;
constexpr int kBaseline = 14;

struct Picture {
  const char* file;
  const char* title;
  std::vector<KeyEvent> keys;  // from the title screen on; the picture is the screen that waits next
};

std::vector<Picture> Pictures() {
  using namespace cheatfolio::keys;
  const KeyEvent any = KeyEvent::Char('x');
  const KeyEvent d = KeyEvent::Char('d');
  return {
      {"game-list.svg", "The game list", {any, d, kDown}},
      {"information-screen.svg", "The information screen", {any, d, kEnter}},
      {"page-editor.svg", "The page editor",
       {any, d, kAltE, KeyEvent::Char('y'), kEnter, kEnter, kEnter, kEnter, any, kDown, kDown, kDown, kEnd}},
  };
}

std::string Escaped(char32_t character) {
  switch (character) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: {
      std::string utf8;
      cheatfolio::AppendUtf8(utf8, character);
      return utf8;
    }
  }
}

// Background runs first, then the text in runs of one colour, blanks left out; each run is
// stretched to its cells so that no font can move a character out of its column.
std::string Svg(const ScreenImage& screen, const std::string& title) {
  const int width = kScreenColumns * kCellWidth;
  const int height = kScreenRows * kCellHeight;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\">\n<title>" + title + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"" + std::string(kPalette[0]) + "\"/>\n";
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns;) {
      const int bg = screen.At(column, row).bg;
      int end = column;
      while (end <= kScreenColumns && screen.At(end, row).bg == bg) ++end;
      if (bg != 0) {
        svg += "<rect x=\"" + std::to_string((column - 1) * kCellWidth) + "\" y=\"" +
               std::to_string((row - 1) * kCellHeight) + "\" width=\"" + std::to_string((end - column) * kCellWidth) +
               "\" height=\"" + std::to_string(kCellHeight) + "\" fill=\"" + kPalette[bg] + "\"/>\n";
      }
      column = end;
    }
  }
  svg += "<g font-family=\"'DejaVu Sans Mono', Menlo, Consolas, monospace\" font-size=\"" + std::to_string(kFontSize) +
         "\" xml:space=\"preserve\">\n";
  const auto blank = [&](int column, int row) { return cheatfolio::Cp437ToUnicode(screen.At(column, row).ch) == U' '; };
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns;) {
      if (blank(column, row)) {
        ++column;
        continue;
      }
      const int fg = screen.At(column, row).fg;
      int end = column;
      int last = column;  // the last cell of the run that is not blank
      while (end <= kScreenColumns && (blank(end, row) || screen.At(end, row).fg == fg)) {
        if (!blank(end, row)) last = end;
        ++end;
      }
      std::string text;
      for (int c = column; c <= last; ++c) text += Escaped(cheatfolio::Cp437ToUnicode(screen.At(c, row).ch));
      svg += "<text x=\"" + std::to_string((column - 1) * kCellWidth) + "\" y=\"" +
             std::to_string((row - 1) * kCellHeight + kBaseline) + "\" textLength=\"" +
             std::to_string((last - column + 1) * kCellWidth) + "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" +
             kPalette[fg] + "\">" + text + "</text>\n";
      column = last + 1;
    }
  }
  svg += "</g>\n";
  if (screen.cursorVisible) {
    // The cursor as the terminal's underline: the two lowest pixel rows of its cell.
    svg += "<rect x=\"" + std::to_string((screen.cursorColumn - 1) * kCellWidth) + "\" y=\"" +
           std::to_string(screen.cursorRow * kCellHeight - 2) + "\" width=\"" + std::to_string(kCellWidth) +
           "\" height=\"2\" fill=\"" + kPalette[screen.At(screen.cursorColumn, screen.cursorRow).fg] + "\"/>\n";
  }
  return svg + "</svg>\n";
}

// The screen cheatfolio shows once it has taken `keys`, run in the current folder.
ScreenImage ScreenAfter(const std::vector<KeyEvent>& keys) {
  cheatfolio::HeadlessTerminal terminal;
  for (const KeyEvent& key : keys) terminal.Key(key);
  cheatfolio::Console console(terminal, terminal);
  cheatfolio::DescriptorOutput output;
  cheatfolio::ProgramState state(console, output);
  try {
    cheatfolio::RunCheatfolio(state);
  } catch (const cheatfolio::ScriptExhausted&) {
    // The program waits for the next key: the screen is the picture.
  }
  return terminal.Shown();
}

int DrawAll(const char* sampleFolder, const char* outputFolder) {
  namespace fs = std::filesystem;
  const fs::path sample = fs::absolute(sampleFolder);
  const fs::path output = fs::absolute(outputFolder);
  fs::create_directories(output);
  // The program runs on a copy, since it makes its scratch file beside the collection.
  std::string work = (fs::temp_directory_path() / "draw-screens-XXXXXX").string();
  if (::mkdtemp(work.data()) == nullptr) {
    std::perror("draw_screens: mkdtemp");
    return 1;
  }
  for (const char* file : {"Game.dat", "CONFIG.GAM"}) fs::copy_file(sample / file, fs::path(work) / file);
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  int code = 0;
  for (const Picture& picture : Pictures()) {
    std::ofstream file(output / picture.file, std::ios::binary);
    file << Svg(ScreenAfter(picture.keys), picture.title);
    if (!file.flush()) {
      std::cerr << "draw_screens: could not write " << (output / picture.file) << '\n';
      code = 1;
    }
  }
  fs::current_path(previous);
  fs::remove_all(work);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: draw_screens SAMPLE_FOLDER OUTPUT_FOLDER\n";
    return 2;
  }
  try {
    return DrawAll(argv[1], argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "draw_screens: " << error.what() << '\n';
    return 1;
  }
}
