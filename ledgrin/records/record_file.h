// The record-file templates in one include: format rows and formatters,
// fields and records, fixed and delimited record builders, file steppers.
#pragma once

#include "ledgrin/records/record_file_builder.h"
#include "ledgrin/records/record_file_format.h"
#include "ledgrin/records/record_file_record.h"
#include "ledgrin/records/record_file_stepper.h"
#include "platform/text/windows1252.h"
