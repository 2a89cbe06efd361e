#pragma once
// Headers nearly every file of the core library includes; compiled once per target. No Qt Widgets:
// the kit and the app add them (PrecompiledWidgets.h).
#include <QtCore>
#include <QtGui>
#include <QtNetwork>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>
