#include "app/BusyCursor.h"

#include <dlfcn.h>

#include <qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>

namespace {

// Sends what Qt has queued for the window system without handling any event. Only the X11
// connection buffers requests until the loop comes round; the other platforms have nothing to
// send. The program names no xcb library itself, but Qt's GUI library needs libX11 and libGLX,
// and libX11 needs libxcb, so libxcb is loaded with the program and its symbols are global.
// The xcb platform plugin alone would not do: plugins are loaded locally, hidden from
// RTLD_DEFAULT.
void FlushWindowSystem() {
#ifdef QT_FEATURE_xcb
#if QT_CONFIG(xcb)
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr) {
    return;
  }
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) {
    return;
  }
  using XcbFlush = int (*)(xcb_connection_t*);
  static const auto flush = reinterpret_cast<XcbFlush>(dlsym(RTLD_DEFAULT, "xcb_flush"));
  if (flush != nullptr) {
    flush(x11->connection());
  }
#endif
#endif
}

}  // namespace

void ShowBusyCursor(QWidget& control) {
  control.setCursor(Qt::WaitCursor);
  FlushWindowSystem();
}

void ShowDefaultCursor(QWidget& control) {
  control.unsetCursor();
  FlushWindowSystem();
}
