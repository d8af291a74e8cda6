// What the desktop sees of the program: the name of its desktop entry, and its icon on every
// window and box.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSize>
#include <string>

#include "app/Application.h"

namespace {

TEST(DesktopIdentityTest, DesktopFileNameIsTheApplicationId) {
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), std::string(CPUFREQ_APP_ID));
}

TEST(DesktopIdentityTest, WindowIconComesRenderedFromSmallToLarge) {
  const QIcon icon = QGuiApplication::windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QList<QSize> sizes = icon.availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_TRUE(sizes.contains(QSize(256, 256)));
  EXPECT_FALSE(icon.pixmap(QSize(16, 16)).isNull());
}

TEST(DesktopIdentityTest, BoxesShowTheProgramsIcon) {
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(Application::Title),
                  QStringLiteral("?"));
  EXPECT_EQ(box.windowIcon().cacheKey(), QGuiApplication::windowIcon().cacheKey());
}

}  // namespace
