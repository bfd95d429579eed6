// The library never sees the toolkit.
#include <QWidget>
