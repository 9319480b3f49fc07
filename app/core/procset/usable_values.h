// Whether settings read from a file the user hands over hold only values that
// their palette's controls can show. The readers note what they can tell from
// the bytes (a cut, a version, a number that is not finite, a size and
// resolution record of no use); these are the ranges of the controls.
#pragma once

class CQzLutGroup;
class CQzUSMList;
class CQzExposureAdjustment;
class CQzWBAdjustment;
class CQzNoiseReduction;
class CQzImageProcSet;

bool HoldsUsableValues(const CQzLutGroup& group);
bool HoldsUsableValues(const CQzUSMList& list);
bool HoldsUsableValues(const CQzExposureAdjustment& exposure);
bool HoldsUsableValues(const CQzWBAdjustment& whiteBalance);
bool HoldsUsableValues(const CQzNoiseReduction& noiseReduction);
// Every component that the container's last read found.
bool HoldsUsableValues(const CQzImageProcSet& set);
