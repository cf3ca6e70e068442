/*
 * Gives the interface's virtual destructor its single definition, inside the widgets library.
 */
#include "widgets/IPaintedTexts.h"

IPaintedTexts::~IPaintedTexts() = default;
