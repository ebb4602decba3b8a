// The design-time tables of the ten screens, one per screen source file.
#pragma once

#include "ui/screendef.h"

namespace kovanta {

const ScreenDef& Form1Definition();
const ScreenDef& Form2Definition();
const ScreenDef& Form3Definition();
const ScreenDef& Form4Definition();
const ScreenDef& Form5Definition();
const ScreenDef& Form6Definition();
const ScreenDef& Form7Definition();
const ScreenDef& Form8Definition();
const ScreenDef& Form9Definition();
const ScreenDef& Form10Definition();

}  // namespace kovanta
