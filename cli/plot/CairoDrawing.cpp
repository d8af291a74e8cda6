/*
 * Turns a Figure into the bytes of a whole SVG, PDF or PNG picture with cairo. DrawPlot makes the
 * surface for the format, Paint draws on it in the figure's own units, and Append collects in the
 * caller's string what cairo emits. Cairo keeps the first error in the surface or context and
 * ignores later drawing, so Paint checks nothing and DrawPlot asks for the status after each
 * stage.
 */
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <memory>

#include "cli/plot/PlotDrawing.h"

namespace cli {

namespace {

// The font of every label, which fontconfig finds on any desktop or server that has one (DejaVu
// Sans on Debian).
constexpr const char* kFontFamily = "sans-serif";
// PNG pixels per point: twice the page, sharp on a screen of twice the density.
constexpr double kPngScale = 2;

// The closure is the string DrawPlot was given, so it must outlive the surface. Cairo may call
// this many times for one picture, and the data can hold zero bytes, hence the explicit length.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct SurfaceGone {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextGone {
  void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceGone>;
using Context = std::unique_ptr<cairo_t, ContextGone>;

void SetColour(cairo_t* cairo, const Colour& colour) {
  cairo_set_source_rgba(cairo, colour.R, colour.G, colour.B, colour.A);
}

// Later shapes cover earlier ones: background, boxes, lines, dots, then labels on top.
void Paint(cairo_t* cairo, const Figure& figure) {
  cairo_set_source_rgb(cairo, 0.97, 0.97, 0.97);
  cairo_paint(cairo);
  for (const Box& box : figure.Boxes) {
    SetColour(cairo, box.Fill);
    cairo_rectangle(cairo, box.X, box.Y, box.Width, box.Height);
    cairo_fill(cairo);
  }
  for (const Line& line : figure.Lines) {
    SetColour(cairo, line.Stroke);
    cairo_set_line_width(cairo, line.Width);
    const double dashes[] = {5, 3};
    // A count of 0 makes the line solid again after a dashed one, as the setting stays in the
    // context.
    cairo_set_dash(cairo, dashes, line.Dashed ? 2 : 0, 0);
    cairo_move_to(cairo, line.X1, line.Y1);
    cairo_line_to(cairo, line.X2, line.Y2);
    cairo_stroke(cairo);
  }
  // Else the rings below would be dashed when the last line was.
  cairo_set_dash(cairo, nullptr, 0, 0);
  for (const Dot& dot : figure.Dots) {
    SetColour(cairo, dot.Fill);
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, dot.X, dot.Y, dot.Radius, 0, 2 * M_PI);
    if (dot.Ring) {
      cairo_set_line_width(cairo, 1.2);
      cairo_stroke(cairo);
    } else {
      cairo_fill(cairo);
    }
  }
  for (const Label& label : figure.Labels) {
    SetColour(cairo, label.Ink);
    cairo_select_font_face(cairo, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           label.Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cairo, label.Size);
    cairo_text_extents_t extents;
    cairo_text_extents(cairo, label.Text.c_str(), &extents);
    // How far the text starts before its anchor: an advance of 40 gives 0, 20 or 40 for left,
    // centre or right.
    const double shift = label.Alignment == Align::Left     ? 0
                         : label.Alignment == Align::Centre ? extents.x_advance / 2
                                                            : extents.x_advance;
    cairo_save(cairo);
    cairo_translate(cairo, label.X, label.Y);
    if (label.Upright) {
      // Y grows downwards, so the negative angle turns the text to read from bottom to top, and
      // the shift then runs along that turned baseline.
      cairo_rotate(cairo, -M_PI / 2);
    }
    cairo_move_to(cairo, -shift, 0);
    cairo_show_text(cairo, label.Text.c_str());
    cairo_restore(cairo);
  }
}

std::optional<std::string> Failed(cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) {
    return std::nullopt;
  }
  return std::string("cannot draw the picture: ") + cairo_status_to_string(status);
}

}  // namespace

bool PlotDrawingAvailable() {
  return true;
}

std::optional<std::string> DrawPlot(const Figure& figure, PlotFormat format, std::string& bytes) {
  bytes.clear();
  Surface surface;
  switch (format) {
    case PlotFormat::Svg:
      surface.reset(
          cairo_svg_surface_create_for_stream(Append, &bytes, figure.Width, figure.Height));
      break;
    case PlotFormat::Pdf:
      surface.reset(
          cairo_pdf_surface_create_for_stream(Append, &bytes, figure.Width, figure.Height));
      break;
    case PlotFormat::Png:
      // Rounded up so that a fractional size loses no edge: a width of 100.3 gives 200.6, so 201
      // pixels.
      surface.reset(cairo_image_surface_create(
          CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(figure.Width * kPngScale)),
          static_cast<int>(std::ceil(figure.Height * kPngScale))));
      break;
  }
  if (const auto failure = Failed(cairo_surface_status(surface.get()))) {
    return failure;
  }
  {
    const Context cairo(cairo_create(surface.get()));
    // Lets Paint use the same coordinates for every format; a ring's 1.2 line becomes 2.4 pixels
    // wide.
    if (format == PlotFormat::Png) {
      cairo_scale(cairo.get(), kPngScale, kPngScale);
    }
    Paint(cairo.get(), figure);
    if (const auto failure = Failed(cairo_status(cairo.get()))) {
      return failure;
    }
  }
  if (format == PlotFormat::Png) {
    cairo_surface_flush(surface.get());
    if (const auto failure =
            Failed(cairo_surface_write_to_png_stream(surface.get(), Append, &bytes))) {
      return failure;
    }
  }
  // A vector surface writes its last bytes when it finishes.
  cairo_surface_finish(surface.get());
  // Asked after the finish, so that an error in those last bytes is reported too. On failure bytes
  // may hold part of a picture.
  return Failed(cairo_surface_status(surface.get()));
}

}  // namespace cli
