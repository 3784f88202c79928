// The help: the README rendered in a window of its own (there is no separate help
// file on this platform), opened at a heading.
#pragma once

#include <QString>

class QWidget;

namespace tabulon {

// The README the program shows: next to an installed program
// (<prefix>/share/doc/tabulon/README.md), else the one of the source tree it was
// built from; empty when neither is there.
QString HelpFileName();

// Shows the help window (one for the process) scrolled to the first heading that
// reads `heading` (the top when there is none). Without a README it says where the
// help would be.
void ShowHelp(QWidget* parent, const QString& heading);

}  // namespace tabulon
