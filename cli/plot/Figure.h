#pragma once
// The picture of a run as shapes on a page, in points from its top left corner: what the layout
// decides and the drawing only paints, so that its tests read where each thing lands without a
// pixel. Each shape names what it shows ("test 3", "cpu 17", "mean"), for those tests and for
// nothing else.

#include <string>
#include <vector>

namespace cli {

struct Colour {
  double R = 0, G = 0, B = 0, A = 1;
};

struct Line {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  Colour Stroke;
  double Width = 1;
  bool Dashed = false;
  std::string Shows;
};

struct Box {
  double X = 0, Y = 0, Width = 0, Height = 0;
  Colour Fill;
  std::string Shows;
};

struct Dot {
  double X = 0, Y = 0, Radius = 2;
  Colour Fill;
  bool Ring = false;  // drawn as an outline around the point: a mark on what is there
  std::string Shows;
};

enum class Align { Left, Centre, Right };

struct Label {
  double X = 0, Y = 0;  // the baseline's start, middle or end, by Align
  std::string Text;
  double Size = 11;
  Align Alignment = Align::Left;
  bool Bold = false;
  bool Upright = false;  // turned a quarter left, reading upwards: a left axis' name
  Colour Ink;
};

// One plotting area's frame and the values its edges stand for, which the tests check every bar
// against.
struct Panel {
  std::string Shows;
  double X = 0, Y = 0, Width = 0, Height = 0;
  double XFrom = 0, XTo = 1;  // the values at the left and right edges
  double YFrom = 0, YTo = 1;  // at the bottom and the top edges
};

struct Figure {
  double Width = 0, Height = 0;
  std::vector<Panel> Panels;
  std::vector<Box> Boxes;  // painted first
  std::vector<Line> Lines;
  std::vector<Dot> Dots;
  std::vector<Label> Labels;  // painted last

  // The shapes that show what, for the tests.
  std::vector<const Dot*> DotsShowing(const std::string& shows) const;
  std::vector<const Line*> LinesShowing(const std::string& shows) const;
  std::vector<const Box*> BoxesShowing(const std::string& shows) const;
  const Panel* PanelShowing(const std::string& shows) const;
  bool HasLabel(const std::string& part) const;  // any label containing part
};

}  // namespace cli
