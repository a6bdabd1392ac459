// T: copies the whole document text, byte for byte, to a file or device
// that the reader names.
#pragma once
#include <stdint.h>

#include "commands/field_editor.h"
#include "state/reentry.h"

extern PromptField print_field;

Reentry print_document(uint8_t);
