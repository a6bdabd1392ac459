/*
 * Gives the shared view its single definition.
 */
#include "state/view_state.h"

// A constant initialiser, so no start-up code need run first.
ViewState view = start_view;
