/*
 * Looks shapes up by the text they carry: an exact match on Shows for dots, lines, boxes and
 * panels, a match on any part of the text for labels.
 */
#include "cli/plot/Figure.h"

namespace cli {

namespace {

// The pointers lead into the figure's own vector, in its order, so they hold only until that
// vector changes or the figure goes.
template <typename Shape>
std::vector<const Shape*> Showing(const std::vector<Shape>& shapes, const std::string& shows) {
  std::vector<const Shape*> found;
  for (const Shape& shape : shapes) {
    if (shape.Shows == shows) {
      found.push_back(&shape);
    }
  }
  return found;
}

}  // namespace

std::vector<const Dot*> Figure::DotsShowing(const std::string& shows) const {
  return Showing(Dots, shows);
}

std::vector<const Line*> Figure::LinesShowing(const std::string& shows) const {
  return Showing(Lines, shows);
}

std::vector<const Box*> Figure::BoxesShowing(const std::string& shows) const {
  return Showing(Boxes, shows);
}

// The first match where several panels share the name, null where none has it.
const Panel* Figure::PanelShowing(const std::string& shows) const {
  const std::vector<const Panel*> found = Showing(Panels, shows);
  return found.empty() ? nullptr : found.front();
}

bool Figure::HasLabel(const std::string& part) const {
  for (const Label& label : Labels) {
    if (label.Text.find(part) != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace cli
