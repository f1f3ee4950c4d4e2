#include "server/replies/ByteRange.h"

ByteSpan FitRangeToSize(const ByteRangeRequest& range, std::uint64_t size)
{
    switch (range.Form) {
    case RangeForm::None:
        return { RangeFit::Whole, 0, 0 };
    case RangeForm::FromTo:
    case RangeForm::From:
        if (range.First >= size)
            return { RangeFit::Unsatisfiable, 0, 0 };
        if (range.Form == RangeForm::FromTo && range.Last < size)
            return { RangeFit::Partial, range.First, range.Last };
        return { RangeFit::Partial, range.First, size - 1 };
    case RangeForm::Suffix:
        if (range.Last == 0 || size == 0)
            return { RangeFit::Unsatisfiable, 0, 0 };
        return { RangeFit::Partial, range.Last >= size ? 0 : size - range.Last, size - 1 };
    }
    return { RangeFit::Whole, 0, 0 };
}
