#pragma once
// The accessible interface of the grid of days of a calendar. Qt reads each day as its
// number alone; here a day reads as its date in the locale's long format, month and
// year included ("Monday, 4 January 2027"), and the names of the days of the week over
// the grid are the column headers of the days under them. The grid's children stand
// where Qt's table view puts them, so that the view's reports of the focused day name
// the day they mean.

namespace zv
{

// Puts the interface in place for the grids of the calendars made after the call.
void installCalendarAccessible();

} // namespace zv
