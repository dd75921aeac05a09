-- A 1000 x 1000 table of rows filled and summed through two indexes.
local function work()
  local a = {}
  local s = 0
  local r = 0
  while r < 6 do
    local i = 0
    while i < 1000 do
      local row = a[i]
      if row == nil then row = {}; a[i] = row end
      local j = 0
      while j < 1000 do a[i][j] = i + j + r; j = j + 1 end
      i = i + 1
    end
    i = 0
    while i < 1000 do
      local j = 0
      while j < 1000 do s = s + a[i][j]; j = j + 1 end
      i = i + 1
    end
    r = r + 1
  end
  return s
end

dofile((arg[0]:match("(.*/)") or "./") .. "timing.lua")(work)
