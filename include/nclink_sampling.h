/* Servo-data sampling, its trace channels, the garvo sampling stream,
 * waveform diagnosis and group positions. The library moves the sampled
 * values between the controller and the caller; what each channel's data
 * code, kind word or trigger field means lies with the controller. */
#ifndef NCLINK_SAMPLING_H
#define NCLINK_SAMPLING_H

#include "nclink_common.h"

#include <stddef.h>

NCL_EXTERN_C_BEGIN

/* Channels one set-up takes at most, and the channel buffers of a read. */
#define NCL_SAMPLING_CHANNELS 8
/* Words cnc_sdread1shot writes at most: the caller's array needs room for 10. */
#define NCL_SAMPLING_ONE_SHOT_WORDS 10
/* Entries cnc_sdkuvoinfo returns at most. */
#define NCL_SAMPLING_INFO_MAX 8
/* Channels one garvo start names at most (a record has room for 6). */
#define NCL_GARVO_CHANNELS 6
/* Channel entries of the waveform settings. */
#define NCL_WAVE_ENTRIES 12

/* One sampling channel; its place in the array is its channel index. */
typedef struct SamplingChannelSetting {
    int8_t cNumber;          /* passed to the controller */
    int8_t cAxis;            /* servo axis of the node (1-based), or -n for spindle n */
    uint16_t wReserved;
    uint32_t dwSampleLimit;  /* samples handed out after a start; 0xFFFFFFFF no limit */
    uint16_t wFlags;         /* bits 0-3 rate selector; bit 10 samples travel in frames */
    int16_t wDataCode;
} SamplingChannelSetting;

/* One channel's buffer of cnc_sdreadsmpl: samples and their count. */
typedef struct SamplingChannelBuffer {
    uint16_t* pSamples;
    uint32_t* pCount;
} SamplingChannelBuffer;

/* One sampling information entry; the last six bytes are left as they are. */
typedef struct SamplingInfoRecord {
    uint16_t wValue1;
    uint16_t wValue2;
    uint16_t wValue3;
    uint8_t cValue4;
    uint8_t cValue5;
    uint8_t cKept[6];
} SamplingInfoRecord;

/* One trace channel of cnc_sdtsetchnl. */
typedef struct TraceChannelSetting {
    int16_t wKind;      /* 0-26 for a servo axis, 0-8 for a spindle */
    int8_t cNumber;     /* 1-8 */
    int8_t cAxis;       /* servo axis (1-based), or -n for spindle n */
    uint16_t wAttribute;/* 0-15 */
} TraceChannelSetting;

/* One garvo record: two header words, then one word per channel (words of
 * channels past the started count are left as they are). */
typedef struct GarvoSampleRecord {
    uint16_t wHeader[2];
    uint16_t wChannel[NCL_GARVO_CHANNELS];
} GarvoSampleRecord;

/* A signal channel's reference: letter character, bit, signal address. */
typedef struct WaveSignalRef {
    char cLetter;
    uint8_t cBit;
    uint16_t wAddress;
} WaveSignalRef;

/* Kind 13 is a signal channel, 65535 an empty one; any other kind a waveform
 * channel with an axis mask (bit n-1 for axis n of the path). */
typedef struct WaveChannel {
    uint16_t wKind;
    uint16_t wUnused;
    union {
        WaveSignalRef sig;
        int32_t iAxisMask;
    } u;
} WaveChannel;

typedef struct WaveParamRecord {
    uint16_t wTrigger;       /* trigger code */
    char cTriggerLetter;
    uint8_t cTriggerBit;
    int16_t wTriggerAddress;
    int16_t wSecondValue;
    int16_t wSamplingLength;
    uint16_t wUnused;
    WaveChannel Channels[NCL_WAVE_ENTRIES];  /* 0-3 waveform, 4-7 empty, 8-11 signal */
} WaveParamRecord;

typedef struct WaveChannel2 {
    uint16_t wKind;
    uint16_t wUnused;
    union {
        WaveSignalRef sig;
        int32_t iAxisMask;
    } u;
    uint32_t dwUnused;
} WaveChannel2;

typedef struct WaveParamRecord2 {
    uint16_t wTrigger;
    char cTriggerLetter;
    uint8_t cTriggerBit;
    int16_t wTriggerAddress;
    uint16_t wUnused;
    int32_t iSecondValue;
    int32_t iSamplingLength;
    WaveChannel2 Channels[NCL_WAVE_ENTRIES];
} WaveParamRecord2;

/* Time stamp: year modulo 100, month, day, hour, minute, second. */
typedef struct WaveTimeStamp {
    uint8_t cValues[6];
} WaveTimeStamp;

/* cnc_rdwavedata: channels 0-3 waveform, 8-11 signal. The caller gives room
 * for *count samples from wSamples on. */
typedef struct WaveDataRecord {
    uint16_t wChannel;
    uint16_t wKind;
    union {
        WaveSignalRef sig;
        struct {
            uint16_t wAxis;
            uint16_t wUnused;
        } axis;
    } u;
    WaveTimeStamp Stamp;
    uint16_t wUnit;
    uint16_t wSamples[1];
} WaveDataRecord;

/* cnc_rdwavedata2: the description and unit words are not filled. */
typedef struct WaveDataRecord2 {
    uint16_t wChannel;
    uint16_t wDescription;
    uint8_t cDescription;
    uint8_t cUnused;
    WaveTimeStamp Stamp1;
    WaveTimeStamp Stamp2;
    uint16_t wUnit1;
    uint16_t wUnit2;
    uint16_t wSamples[1];
} WaveDataRecord2;

/* One axis of the node, in the node's axis order. */
typedef struct GroupPositionRecord {
    int32_t iValues[4];
    uint16_t wWord;
    uint8_t cByte;
    uint8_t cLast;
} GroupPositionRecord;

typedef struct GroupAxisInfo {
    uint16_t wPath;     /* 1-based */
    uint16_t wGroup;    /* the axis's group setting */
} GroupAxisInfo;

#ifdef __cplusplus
static_assert(sizeof(SamplingChannelSetting) == 12 && offsetof(SamplingChannelSetting, dwSampleLimit) == 4 &&
                  offsetof(SamplingChannelSetting, wFlags) == 8 && offsetof(SamplingChannelSetting, wDataCode) == 10,
              "SamplingChannelSetting layout");
static_assert(sizeof(SamplingInfoRecord) == 14 && offsetof(SamplingInfoRecord, cValue4) == 6,
              "SamplingInfoRecord layout");
static_assert(sizeof(TraceChannelSetting) == 6 && offsetof(TraceChannelSetting, cAxis) == 3 &&
                  offsetof(TraceChannelSetting, wAttribute) == 4,
              "TraceChannelSetting layout");
static_assert(sizeof(GarvoSampleRecord) == 16, "GarvoSampleRecord layout");
static_assert(sizeof(WaveChannel) == 8 && sizeof(WaveChannel2) == 12, "wave channel entries");
static_assert(sizeof(WaveParamRecord) == 108 && offsetof(WaveParamRecord, wTriggerAddress) == 4 &&
                  offsetof(WaveParamRecord, wSamplingLength) == 8 && offsetof(WaveParamRecord, Channels) == 12,
              "WaveParamRecord layout");
static_assert(sizeof(WaveParamRecord2) == 160 && offsetof(WaveParamRecord2, iSecondValue) == 8 &&
                  offsetof(WaveParamRecord2, iSamplingLength) == 12 && offsetof(WaveParamRecord2, Channels) == 16,
              "WaveParamRecord2 layout");
static_assert(offsetof(WaveDataRecord, Stamp) == 8 && offsetof(WaveDataRecord, wUnit) == 14 &&
                  offsetof(WaveDataRecord, wSamples) == 16,
              "WaveDataRecord layout");
static_assert(offsetof(WaveDataRecord2, Stamp1) == 6 && offsetof(WaveDataRecord2, Stamp2) == 12 &&
                  offsetof(WaveDataRecord2, wUnit1) == 18 && offsetof(WaveDataRecord2, wSamples) == 22,
              "WaveDataRecord2 layout");
static_assert(sizeof(GroupPositionRecord) == 20 && offsetof(GroupPositionRecord, wWord) == 16 &&
                  offsetof(GroupPositionRecord, cLast) == 19,
              "GroupPositionRecord layout");
static_assert(sizeof(GroupAxisInfo) == 4, "GroupAxisInfo layout");
#endif

/* Servo-data sampling. */
NCL_API int16_t cnc_sdsetchnl(uint16_t handle, int16_t count, const SamplingChannelSetting* channels);
NCL_API int16_t cnc_sdclrchnl(uint16_t handle);
NCL_API int16_t cnc_sdstartsmpl(uint16_t handle, int16_t path, uint32_t value, uint16_t multiples[8]);
NCL_API int16_t cnc_sdstartsmplb(uint16_t handle, int16_t a1, uint32_t a2, int16_t a3, int16_t path, uint32_t value);
NCL_API int16_t cnc_sdcancelsmpl(uint16_t handle);
NCL_API int16_t cnc_sdreadsmpl(uint16_t handle, int16_t* status, int32_t frames, SamplingChannelBuffer* channels);
NCL_API int16_t cnc_sdendsmpl(uint16_t handle);
NCL_API int16_t cnc_sdread1shot(uint16_t handle, uint16_t* values);
NCL_API int16_t cnc_sdkuvoinfo(uint16_t handle, int32_t* count, SamplingInfoRecord* records);

/* Trace channels over the sampling exports. */
NCL_API int16_t cnc_sdtsetchnl(uint16_t handle, int16_t count, int32_t limit, const TraceChannelSetting* channels);
NCL_API int16_t cnc_sdtclrchnl(uint16_t handle);
NCL_API int16_t cnc_sdtstartsmpl(uint16_t handle, uint16_t path, uint32_t value);
NCL_API int16_t cnc_sdtcancelsmpl(uint16_t handle);
NCL_API int16_t cnc_sdtreadsmpl(uint16_t handle, int16_t* status, int32_t length, SamplingChannelBuffer* channels);
NCL_API int16_t cnc_sdtendsmpl(uint16_t handle);
NCL_API int16_t cnc_sdtread1shot(uint16_t handle, uint16_t* values);

/* Garvo sampling. */
NCL_API int16_t cnc_stgarvosmpl(uint16_t handle, uint16_t count, const uint8_t* channels);
NCL_API int16_t cnc_rdgarvosmpl(uint16_t handle, uint32_t* count, GarvoSampleRecord* records);
NCL_API int16_t cnc_edgarvosmpl(uint16_t handle);

/* Waveform diagnosis. */
NCL_API int16_t cnc_rdwaveprm(uint16_t handle, WaveParamRecord* record);
NCL_API int16_t cnc_wrwaveprm(uint16_t handle, const WaveParamRecord* record);
NCL_API int16_t cnc_rdwaveprm2(uint16_t handle, WaveParamRecord2* record);
NCL_API int16_t cnc_wrwaveprm2(uint16_t handle, const WaveParamRecord2* record);
NCL_API int16_t cnc_wavestart(uint16_t handle);
NCL_API int16_t cnc_wavestop(uint16_t handle);
NCL_API int16_t cnc_wavestat(uint16_t handle, uint16_t* state);
NCL_API int16_t cnc_rdwavedata(uint16_t handle, uint16_t channel, uint16_t reserved, int32_t start, int32_t* count,
                               WaveDataRecord* record);
NCL_API int16_t cnc_rdwavecount(uint16_t handle, int16_t channel, uint32_t* count);
NCL_API int16_t cnc_rdwavedata2(uint16_t handle, int16_t channel, int32_t start, int32_t* count,
                                WaveDataRecord2* record);

/* Group positions. */
NCL_API int16_t cnc_start_grppos(uint16_t handle);
NCL_API int16_t cnc_rd_grppos(uint16_t handle, uint16_t* count, GroupPositionRecord* records);
NCL_API int16_t cnc_stop_grppos(uint16_t handle);
NCL_API int16_t cnc_start_grppos2(uint16_t handle);
NCL_API int16_t cnc_rd_grppos2(uint16_t handle, uint16_t* count, GroupPositionRecord* records, uint16_t kind);
NCL_API int16_t cnc_rd_grpaxisinfo(uint16_t handle, uint16_t* count, GroupAxisInfo* records);

NCL_EXTERN_C_END

#endif /* NCLINK_SAMPLING_H */
