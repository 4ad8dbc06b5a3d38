// The two directory-listing line forms that FTP servers answer LIST with:
// the Unix long listing and the DOS/IIS form. Each turns one line (trimmed
// by the caller) into a ListingEntry or refuses it.
//
//   ListingEntry e;
//   if (ParseUnixListingLine("drwxr-xr-x 2 o g 4096 Mar 15 10:42 logs", e) ||
//       ParseDosListingLine(line, e)) use(e.name, e.size, e.dateTime, e.directory);
//
// A form writes `name` as soon as it has taken it, before the date is
// checked; the other fields only when it accepts the line. A name that a
// caller could not safely join to its folder (".", "..", one holding '\',
// '/' after the Unix form's cut, or a control character) refuses the line
// and is not written.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/com.h"

namespace zov {

struct ListingEntry {
  std::string name;
  int64_t size = 0;       // the C library's conversion of the size column
  DATE dateTime = 0.0;    // local time as written, seconds 0
  bool directory = false;
};

// The local date and time a Unix line's year is taken from when it shows a
// time instead of a year.
struct ListingNow {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};
// The machine's local date and time now.
ListingNow CurrentListingTime();

// Unix form: "perms links owner [group] size Mon DD HH:MM|YYYY name".
// A date with a time but no year takes now's year, or the year before when
// that would put it more than one day after now. `now` null: the clock.
bool ParseUnixListingLine(const std::string& line, ListingEntry& entry, const ListingNow* now = nullptr);

// DOS form: "MM-DD-YY HH:MM[AM|PM] size|<DIR> name". Two-digit years 70-99
// are 19xx, the others 20xx; a four-digit year is read whole. An hour of 1
// to 12 followed directly by AM or PM is a 12-hour clock; a time written
// "HH:MM:P" adds 12 hours (24 becomes 0).
bool ParseDosListingLine(const std::string& line, ListingEntry& entry);

}  // namespace zov
