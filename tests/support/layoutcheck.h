#pragma once
// Layout checks window tests share: every label's text shown whole, the
// named controls clear of each other and inside the window.
#include <QList>
#include <QStringList>
#include <QWidget>

namespace brq::test {

// Every visible label under `window` that has a text shows the whole of it
// within its contents (in as many lines as it wraps to, where it wraps); of a
// plain text, every drawn pixel too (accents and rings above the capitals,
// descenders, the end of a line).
void ExpectEveryLabelTextWhole(const QWidget* window);

// What NamedControls does with a name it cannot place.
enum class Unplaced {
  Fail,  // a name not found fails the test (a hidden control is kept)
  Skip,  // a name not found, or a hidden control, is left out
};

// The controls under `window` with these object names, in the order named.
QList<QWidget*> NamedControls(const QWidget* window, const QStringList& names, Unplaced unplaced);

// No two of `placed` overlap. With `only`, each of `placed` named there is
// checked against every other one instead (captions clear of everything).
void ExpectNoOverlap(const QList<QWidget*>& placed, const QStringList& only = {});

// None of `these` overlaps any of `others` (controls that may share their
// frame lines among themselves, such as the rows of one group).
void ExpectClearOf(const QList<QWidget*>& these, const QList<QWidget*>& others);

// Every one of `placed` lies inside `window`, but those named in `except`.
void ExpectInsideWindow(const QWidget* window, const QList<QWidget*>& placed, const QStringList& except = {});

// The whole check of a window whose named controls stand apart: every
// label's text whole, no two of the named controls overlapping, each inside
// the window but those named in `mayLeave`.
void ExpectLayoutClear(const QWidget* window, const QStringList& names, Unplaced unplaced,
                       const QStringList& mayLeave = {});

}  // namespace brq::test
