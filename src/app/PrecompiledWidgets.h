#pragma once
// Headers nearly every file of the kit and the app includes; compiled once per target.
#include "Precompiled.h"

#include <QtWidgets>
