// A widget header in the media layer, by its module path.
#include <QtWidgets/QWidget>
